# Helpers shared by every library of the project.

# Warnings for our own code only (dependencies are included as SYSTEM).
# Shadowed names and implicit narrowing (integer to smaller integer, integer
# to float, double to float) are errors: a conversion the code means is
# written as a cast.
function(orvella_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    -Wshadow -Wconversion -Werror=shadow -Werror=conversion)
endfunction()

# orvella_add_library(NAME SOURCES_DIR DIR [DEFINITIONS defs...] [LIBS libs...])
# A static, position-independent library of every .cpp below DIR, whose
# headers are included relative to DIR ("File.h", "framework/File.h").
function(orvella_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEFINITIONS;LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT _sources)
    # Headers only (so far).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_DIR})
    target_compile_definitions(${name} INTERFACE ${ARG_DEFINITIONS})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${ARG_DIR})
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINITIONS})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  orvella_warnings(${name})
endfunction()

# orvella_add_tests(PREFIX DIR dir LIBS libs...)
# One GoogleTest executable per .cpp in DIR (named PREFIX_<file>), registered
# with CTest. Tests get ORVELLA_TEST_TMP, a scratch folder of their own, and
# ORVELLA_TEST_DATA_DIR, the folder of checked-in fixtures.
function(orvella_add_tests prefix)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(_src ${_sources})
    get_filename_component(_stem ${_src} NAME_WE)
    set(_name ${prefix}_${_stem})
    add_executable(${_name} ${_src})
    target_link_libraries(${_name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    target_compile_definitions(${_name} PRIVATE
      ORVELLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      ORVELLA_TEST_DATA_DIR="${ARG_DIR}/data")
    orvella_warnings(${_name})
    if(ORVELLA_SANITIZE)
      # The test programs' own code (assertion macros, fixtures) needs no -O2;
      # the libraries they drive keep it. This makes the sanitizer tree's
      # test compiles much lighter.
      # The undefined-behaviour checks stay on the libraries under test; on
      # the test programs' own code they doubled the compile time and checked
      # nothing of the product.
      target_compile_options(${_name} PRIVATE -O1 -fno-sanitize=undefined)
    endif()
    # One test per program: its cases run in one process, as a developer runs
    # them. Starting an instrumented program costs up to a second, which per
    # case added up to minutes of the suite.
    add_test(NAME ${_name} COMMAND ${_name})
    set_tests_properties(${_name} PROPERTIES
      ENVIRONMENT "ORVELLA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp/${_name}"
      TIMEOUT 1500)
  endforeach()
endfunction()
