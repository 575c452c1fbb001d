# Helpers shared by every library of the project.

# Warnings for our own code only (dependencies are included as SYSTEM).
# Every warning is an error, shadowed names and implicit narrowing (integer to
# smaller integer, integer to float, double to float) included: a conversion
# the code means is written as a cast. GCC's "may be used uninitialized" stays
# a warning: its flow analysis changes with the optimisation level and fires
# inside the standard library's own templates (std::regex, std::function).
function(orvella_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    -Wshadow -Wconversion -Werror -Wno-error=maybe-uninitialized)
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
# The GoogleTest programs of the tests in DIR: one program, PREFIX_tests, of
# every .cpp in DIR, except the files that replace the allocation functions or
# the C library's (operator new, interposed calls), which change the whole
# process they run in and are programs of their own, PREFIX_<file>.
# Each file is one CTest test, PREFIX_<file>, running the cases of the test
# suites that file defines. Tests get ORVELLA_TEST_TMP, a scratch folder of
# their own, and ORVELLA_TEST_DATA_DIR, the folder of checked-in fixtures.
# The files named in DISPLAY_TESTS (names without .cpp) put windows on the
# desktop: their tests run on a virtual X server of their own (xvfb-run).
function(orvella_add_tests prefix)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR" "LIBS;DISPLAY_TESTS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(_shared_sources "")
  set(_shared_stems "")
  foreach(_src ${_sources})
    get_filename_component(_stem ${_src} NAME_WE)
    _orvella_replaces_process_functions(${_src} _own_program)
    if(_own_program)
      _orvella_test_program(${prefix} ${prefix}_${_stem} "${_src}" "${ARG_DIR}" "${ARG_LIBS}")
      set_property(GLOBAL PROPERTY ORVELLA_TEST_PROGRAM_${prefix}_${_stem} ${prefix}_${_stem})
      set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_FILES_${prefix} ${_stem})
      _orvella_add_test_on_display(${prefix}_${_stem} ${prefix}_${_stem} "" "${_stem}" "${ARG_DISPLAY_TESTS}")
      continue()
    endif()
    _orvella_test_suites(${_src} _suites _filter)
    if(NOT _suites)
      message(FATAL_ERROR "${_src} defines no test suite (TEST, TEST_F, TEST_P, TYPED_TEST, TYPED_TEST_P)")
    endif()
    # The file's test runs its suites by name: a suite defined in two files
    # of one program would run in both tests.
    foreach(_suite ${_suites})
      if(DEFINED _suite_file_${_suite})
        message(FATAL_ERROR "Test suite ${_suite} is defined in ${_suite_file_${_suite}} and in ${_src}, "
          "which build one test program (${prefix}_tests); give one of them another suite name")
      endif()
      set(_suite_file_${_suite} ${_src})
    endforeach()
    list(APPEND _shared_sources ${_src})
    set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_FILES_${prefix} ${_stem})
    list(APPEND _shared_stems ${_stem})
    set(_filter_${_stem} "${_filter}")
  endforeach()
  if(_shared_sources)
    _orvella_test_program(${prefix} ${prefix}_tests "${_shared_sources}" "${ARG_DIR}" "${ARG_LIBS}")
  endif()
  foreach(_stem ${_shared_stems})
    set_property(GLOBAL PROPERTY ORVELLA_TEST_PROGRAM_${prefix}_${_stem} ${prefix}_tests)
    _orvella_add_test_on_display(${prefix}_${_stem} ${prefix}_tests "--gtest_filter=${_filter_${_stem}}" "${_stem}"
      "${ARG_DISPLAY_TESTS}")
  endforeach()
  # Every program of these tests, to build them by one name.
  get_property(_programs GLOBAL PROPERTY ORVELLA_TEST_PROGRAMS_${prefix})
  add_custom_target(${prefix}_test_programs)
  add_dependencies(${prefix}_test_programs ${_programs})
endfunction()

# orvella_test_file(PREFIX FILE [DEFINITIONS defs...] [INCLUDES dirs...] [DEPENDS targets...])
# Settings of the test file FILE (name without .cpp) of orvella_add_tests(PREFIX):
# compile definitions and include folders of that file alone, and targets
# built before the program that holds it (its test runs them or loads them).
function(orvella_test_file prefix stem)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEFINITIONS;INCLUDES;DEPENDS" ${ARGN})
  get_property(_program GLOBAL PROPERTY ORVELLA_TEST_PROGRAM_${prefix}_${stem})
  if(NOT _program)
    message(FATAL_ERROR "No test file ${stem}.cpp was added with orvella_add_tests(${prefix} ...)")
  endif()
  get_property(_dir GLOBAL PROPERTY ORVELLA_TEST_DIR_${_program})
  set(_src ${_dir}/${stem}.cpp)
  if(ARG_DEFINITIONS)
    set_property(SOURCE ${_src} TARGET_DIRECTORY ${_program} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINITIONS})
  endif()
  if(ARG_INCLUDES)
    set_property(SOURCE ${_src} TARGET_DIRECTORY ${_program} APPEND PROPERTY INCLUDE_DIRECTORIES ${ARG_INCLUDES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${_program} ${ARG_DEPENDS})
  endif()
endfunction()

# orvella_test_program_of(OUT PREFIX FILE)
# The name of the program that holds the test file FILE (name without .cpp)
# of orvella_add_tests(PREFIX).
function(orvella_test_program_of out prefix stem)
  get_property(_program GLOBAL PROPERTY ORVELLA_TEST_PROGRAM_${prefix}_${stem})
  set(${out} ${_program} PARENT_SCOPE)
endfunction()

# orvella_test_files(PREFIX [settings as orvella_test_file])
# The same settings for every test file of orvella_add_tests(PREFIX).
function(orvella_test_files prefix)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  get_property(_stems GLOBAL PROPERTY ORVELLA_TEST_FILES_${prefix})
  foreach(_stem ${_stems})
    orvella_test_file(${prefix} ${_stem} ${ARGN})
  endforeach()
endfunction()

# The folder of the test-support headers that several libraries' tests share
# (AllocationCounting.h, ThreadCounting.h).
get_filename_component(ORVELLA_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../basictools/tests ABSOLUTE)

# Whether the test file `src`, or a header it includes (directly or through
# other headers), replaces the allocation functions or interposes C library
# calls. A quoted include is looked up as the compiler would find it: beside
# the including file, then in the shared test-support folder (which test
# programs also reach as an include folder).
function(_orvella_replaces_process_functions src out)
  set(_pending ${src})
  set(_read "")
  while(_pending)
    list(POP_FRONT _pending _file)
    list(APPEND _read ${_file})
    file(READ ${_file} _text)
    if(_text MATCHES "void\\*[ \t]+operator[ \t]+new[ \t]*\\(|__asm__[ \t]*\\(\"")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_filename_component(_dir ${_file} DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\"" _includes "${_text}")
    foreach(_include ${_includes})
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" _header "${_include}")
      foreach(_folder ${_dir} ${ORVELLA_TEST_SUPPORT_DIR})
        get_filename_component(_candidate ${_folder}/${_header} ABSOLUTE)
        if(EXISTS ${_candidate})
          if(NOT _candidate IN_LIST _read AND NOT _candidate IN_LIST _pending)
            list(APPEND _pending ${_candidate})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# The test suites `src` defines and the GoogleTest filter of their cases:
# Suite.* for TEST and TEST_F, also Instantiation/Suite.* for TEST_P,
# Suite/N.* for TYPED_TEST and Instantiation/Suite/N.* for TYPED_TEST_P.
function(_orvella_test_suites src out_suites out_filter)
  file(READ ${src} _text)
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t\r\n]*[A-Za-z_][A-Za-z0-9_]*[ \t\r\n]*,"
    _definitions "${_text}")
  set(_suites "")
  set(_patterns "")
  foreach(_definition ${_definitions})
    string(REGEX REPLACE "^[^A-Z]?([A-Z_]+)[ \t]*\\([ \t\r\n]*([A-Za-z0-9_]+).*" "\\1;\\2" _parts "${_definition}")
    list(GET _parts 0 _macro)
    list(GET _parts 1 _suite)
    list(FIND _suites ${_suite} _known)
    if(NOT _known EQUAL -1)
      continue()
    endif()
    list(APPEND _suites ${_suite})
    if(_macro STREQUAL "TEST_P")
      list(APPEND _patterns "${_suite}.*" "*/${_suite}.*")
    elseif(_macro STREQUAL "TYPED_TEST")
      list(APPEND _patterns "${_suite}/*")
    elseif(_macro STREQUAL "TYPED_TEST_P")
      list(APPEND _patterns "*/${_suite}/*")
    else()
      list(APPEND _patterns "${_suite}.*")
    endif()
  endforeach()
  list(JOIN _patterns ":" _filter)
  set(${out_suites} "${_suites}" PARENT_SCOPE)
  set(${out_filter} "${_filter}" PARENT_SCOPE)
endfunction()

function(_orvella_test_program prefix name sources dir libs)
  add_executable(${name} ${sources})
  set_property(GLOBAL PROPERTY ORVELLA_TEST_DIR_${name} ${dir})
  set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_PROGRAMS_${prefix} ${name})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ORVELLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVELLA_TEST_DATA_DIR="${dir}/data")
  orvella_warnings(${name})
  if(ORVELLA_SANITIZE)
    # The test programs' own code (assertion macros, fixtures) needs no -O2;
    # the libraries they drive keep it. This makes the sanitizer tree's
    # test compiles much lighter.
    # The undefined-behaviour checks stay on the libraries under test; on
    # the test programs' own code they doubled the compile time and checked
    # nothing of the product.
    target_compile_options(${name} PRIVATE -O1 -fno-sanitize=undefined)
  endif()
endfunction()

# One test per file: its cases run in one process, as a developer runs them.
# Starting an instrumented program costs up to a second, which per case added
# up to minutes of the suite.
function(_orvella_add_test name program arguments)
  add_test(NAME ${name} COMMAND ${program} ${arguments})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ORVELLA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp/${name}"
    TIMEOUT 1500)
endfunction()

# A test of a file that needs a display runs its program under xvfb-run, on a
# 24-bit screen (what Mesa's software OpenGL needs); other tests run as they are.
function(_orvella_add_test_on_display name program arguments stem display_stems)
  if(NOT stem IN_LIST display_stems)
    _orvella_add_test(${name} ${program} "${arguments}")
    return()
  endif()
  find_program(ORVELLA_XVFB_RUN xvfb-run REQUIRED)
  _orvella_add_test(${name} ${ORVELLA_XVFB_RUN}
    "-a;-s;-screen 0 1920x1080x24;$<TARGET_FILE:${program}>;${arguments}")
endfunction()
