# Helpers shared by every library of the project.

# Warnings for our own code only (dependencies are included as SYSTEM).
# Every warning is an error, shadowed names and implicit narrowing (integer to
# smaller integer, integer to float, double to float) included: a conversion
# the code means is written as a cast. GCC's "may be used uninitialized" stays
# a warning: its flow analysis changes with the optimisation level and fires
# inside the standard library's own templates (std::regex, std::function).
# Options that only GCC knows go to GCC only: clang builds the sanitizer
# trees, and an option it does not know is an error under -Werror. Clang's
# -Wconversion takes in the signedness changes too (-Wsign-conversion), which
# GCC's leaves out for C++; both compilers check the same set.
function(orvella_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    -Wshadow -Wconversion -Werror)
  orvella_gcc_options(${target} -Wno-error=maybe-uninitialized)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
endfunction()

# orvella_gcc_options(TARGET options...)
# Private compile options of TARGET that only GCC knows.
function(orvella_gcc_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# The headers that cost the GUI side's files more to read than the files
# themselves: the toolkit's GUI module, the signals library and the XML
# reader. The GUI library, the wrapper and the product compile them once per
# target, in a precompiled header. The signals of the connectable kinds are
# declared there as compiled once, in the GUI library
# (DeclarativeUI/CompiledSignals.h), before any file can name them.
set(ORVELLA_GUI_HEAVY_HEADERS <juce_gui_basics/juce_gui_basics.h> <boost/signals2.hpp>
  <DeclarativeUI/CompiledSignals.h> <rapidxml/rapidxml.hpp>)

# orvella_gui_precompiled_headers(TARGET)
# TARGET, a library over the GUI library whose files read only the heavy
# headers above, compiles over the GUI library's own precompiled header of
# them instead of making one of its own (in GCC's trees each one is a
# compile of about ten seconds and some hundred megabytes). It must compile
# with the GUI library's options and definitions (orvella_warnings, and
# orvella_unoptimised_in_test_trees where the GUI library is): a header
# compiled with others is refused (-Winvalid-pch, an error under -Werror).
function(orvella_gui_precompiled_headers target)
  target_precompile_headers(${target} REUSE_FROM jucequilvanelib)
endfunction()

# orvella_unoptimised_in_test_trees(TARGET)
# In the sanitizer trees TARGET is not optimised: the GUI side's files are
# template-heavy (signals, the toolkit's components, the controller's
# parameter model) and compile in far less time at -O0, and their tests spend
# their time in the toolkit, the GL driver and the engine, which stay
# optimised. The signals library raises false "may be used uninitialized"
# alarms below -O2; they are silenced for the whole target, not per file: a
# file with options of its own leaves its batch, and the batches must be the
# same in every tree, or names two batched files share would fail to compile
# only in the trees that join them.
function(orvella_unoptimised_in_test_trees target)
  if(ORVELLA_SANITIZE OR ORVELLA_TSAN)
    target_compile_options(${target} PRIVATE -O0)
    orvella_gcc_options(${target} -Wno-maybe-uninitialized)
  endif()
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

# orvella_unity_build(TARGET [STABLE] [BATCH_FILES n] [SKIP files...])
# Compiles TARGET's .cpp files in batches of eight (or n), each batch one translation
# unit: the headers, and the templates every file instantiates, are compiled
# once per batch instead of once per file, which halves the library's build.
# A batch joins its files' file-local names (unnamed namespaces, static
# functions, macros): two variables or types of one name fail to compile, but
# file-local functions of one name overload each other silently. The files
# named in SKIP (relative to the calling folder) are compiled alone; the test
# unity_FileLocalFunctionsAreDistinct (tools/check_unity.py) names the batched
# files that share a file-local function or macro.
# Batches of eight in the files' order shift with every file added or removed
# before them. STABLE cuts the batches by the files' own names instead, about
# eight files to a batch (_orvella_stable_batches): a file added or removed
# changes the batch it joins or leaves, the other batches, their names and
# their objects stay as they were, and a warm build recompiles one batch.
function(orvella_unity_build target)
  cmake_parse_arguments(ARG "STABLE" "BATCH_FILES" "SKIP" ${ARGN})
  if(NOT ARG_BATCH_FILES)
    set(ARG_BATCH_FILES 8)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_FILES})
  foreach(_file IN LISTS ARG_SKIP)
    get_filename_component(_file ${_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${_file})
      message(FATAL_ERROR "orvella_unity_build(${target}): no file ${_file}")
    endif()
  endforeach()
  get_target_property(_sources ${target} SOURCES)
  _orvella_unity_sources(${target} "${_sources}" "${ARG_SKIP}" _batched)
  if(ARG_STABLE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    _orvella_stable_batches(${target} "${_batched}" ${ARG_BATCH_FILES})
  endif()
endfunction()

# The batches (UNITY_GROUP) of the batched files `sources` of TARGET. In the
# order of their paths, a batch ends before a file whose path's hash is a
# multiple of five once it holds half of `files` (four of eight), and at
# seven quarters of it (fourteen) in any case: the cuts depend on the files'
# own names, so adding or removing a file moves no cut but its own (or, past
# the largest batch, the next few). A batch is named after its first file, so
# an unchanged batch keeps its unity file and object.
function(_orvella_stable_batches target sources files)
  math(EXPR _fewest "${files} / 2")
  math(EXPR _most "${files} * 7 / 4")
  get_target_property(_source_dir ${target} SOURCE_DIR)
  set(_relative "")
  foreach(_src IN LISTS sources)
    file(RELATIVE_PATH _path ${_source_dir} ${_src})
    list(APPEND _relative ${_path})
  endforeach()
  list(SORT _relative)
  set(_size 0)
  set(_group "")
  foreach(_path IN LISTS _relative)
    string(MD5 _hash "${_path}")
    string(SUBSTRING "${_hash}" 0 7 _hash)
    math(EXPR _cut "0x${_hash} % 5")
    if(_size EQUAL 0 OR _size GREATER_EQUAL _most OR (_size GREATER_EQUAL _fewest AND _cut EQUAL 0))
      string(SUBSTRING "${_hash}" 0 6 _group)
      set(_group "batch_${_group}")
      set(_size 0)
    endif()
    set_source_files_properties(${_source_dir}/${_path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${_group})
    math(EXPR _size "${_size} + 1")
  endforeach()
endfunction()

# The files `sources`, but those of `skip` (relative to the calling folder,
# compiled alone), of the test program TARGET of batches by group
# (orvella_add_tests PROGRAM): batches of sixteen files of the group `group`
# (or `prefix`), each group checked as a batched library of its own.
function(_orvella_unity_groups target group prefix sources skip)
  if(NOT group)
    set(_group ${prefix})
  else()
    set(_group ${group})
  endif()
  set(_skip "")
  foreach(_file IN LISTS skip)
    get_filename_component(_file ${_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _skip ${_file})
  endforeach()
  get_property(_count GLOBAL PROPERTY ORVELLA_UNITY_GROUP_FILES_${target}_${_group})
  if(NOT _count)
    set(_count 0)
  endif()
  foreach(_src IN LISTS sources)
    if(_src IN_LIST _skip)
      set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    math(EXPR _batch "${_count} / 16")
    set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${_group}_${_batch})
    set_property(GLOBAL APPEND PROPERTY ORVELLA_UNITY_SOURCES "${target}:${_group}\t${_src}")
    math(EXPR _count "${_count} + 1")
  endforeach()
  set_property(GLOBAL PROPERTY ORVELLA_UNITY_GROUP_FILES_${target}_${_group} ${_count})
endfunction()

# The files `sources` of the batched target TARGET, but those of `skip`, on
# the list that tools/check_unity.py reads; the files of `skip` (relative to
# the calling folder) are compiled alone.
function(_orvella_unity_sources target sources skip)
  set(_batched "")
  set(_skip "")
  foreach(_file IN LISTS skip)
    get_filename_component(_file ${_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _skip ${_file})
  endforeach()
  if(_skip)
    set_source_files_properties(${_skip} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  get_target_property(_source_dir ${target} SOURCE_DIR)
  foreach(_src IN LISTS sources)
    get_filename_component(_src ${_src} ABSOLUTE BASE_DIR ${_source_dir})
    if(_src MATCHES "\\.cpp$" AND NOT _src IN_LIST _skip)
      set_property(GLOBAL APPEND PROPERTY ORVELLA_UNITY_SOURCES "${target}\t${_src}")
      list(APPEND _batched ${_src})
    endif()
  endforeach()
  if(ARGC GREATER 3)
    set(${ARGV3} "${_batched}" PARENT_SCOPE)
  endif()
endfunction()

# The list of batched files for tools/check_unity.py, and its test; called in
# the top folder once every library is read.
function(orvella_unity_check)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  get_property(_entries GLOBAL PROPERTY ORVELLA_UNITY_SOURCES)
  list(JOIN _entries "\n" _text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/unity_sources.txt CONTENT "${_text}\n")
  add_test(NAME unity_FileLocalFunctionsAreDistinct
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_unity.py ${CMAKE_BINARY_DIR}/unity_sources.txt)
  add_test(NAME unity_CheckerFindsSharedFileLocalFunctions
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_unity_test.py)
endfunction()

# orvella_test_costs(PREFIX stem:seconds...)
# CTest starts the costliest tests first when it knows their cost, and a fresh
# tree has no record of it: it would start them in the order of their names,
# and one long test started last keeps a core busy long after the others ran
# out of work. The tests PREFIX_<stem> get the cost given (seconds of wall
# time measured in the sanitizer tree on two cores), which CTest uses until
# the tree has times of its own.
function(orvella_test_costs prefix)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  foreach(_costly IN LISTS ARGN)
    string(REPLACE ":" ";" _costly "${_costly}")
    list(GET _costly 0 _stem)
    list(GET _costly 1 _cost)
    set_tests_properties(${prefix}_${_stem} PROPERTIES COST ${_cost})
  endforeach()
endfunction()

# orvella_add_tests(PREFIX DIR dir LIBS libs...)
# The GoogleTest programs of the tests in DIR: one program, PREFIX_tests, of
# every .cpp in DIR, except the files that replace the allocation functions or
# the C library's (operator new, interposed calls), which change the whole
# process they run in and are programs of their own, PREFIX_<file>.
# Each file is one CTest test, PREFIX_<file>, running the cases of the test
# suites that file defines. Tests get ORVELLA_TEST_TMP, a scratch folder of
# their own, and ORVELLA_TEST_DATA_DIR, the folder of checked-in fixtures
# (defined when the program is built and set in the test's environment).
# The files named in DISPLAY_TESTS (names without .cpp) put windows on the
# desktop: their tests run on a virtual X server of their own (tools/on_display.sh).
# BATCHED compiles PREFIX_tests in batches of sixteen files (orvella_unity_build;
# a test file's own code is light next to the headers and the test framework's
# templates every batch compiles once),
# except the files named in UNBATCHED (paths relative to the calling folder)
# and those with settings of their own (orvella_test_file DEFINITIONS or
# INCLUDES), which CMake compiles alone.
# FILES (names without .cpp) takes only those files of DIR: several programs
# then share one folder (and its data folder), and every .cpp of the folder
# must be the file of one of them.
# PROGRAM name puts the files into the test program `name`, which the first
# orvella_add_tests naming it makes and later ones join (all BATCHED): test
# folders of one library then link once, and each file is still the test
# PREFIX_<file>. There the files are batched with those of the same
# UNITY_GROUP (default PREFIX) only, sixteen to a batch, in the order of the
# calls: the files of two folders meet in a batch only where their group says
# they may (one folder's file-local names and using-directives reach the
# files after it in its batch). The caller's variable
# PREFIX_tests names the program that holds PREFIX's files, for the settings
# made after this call; the first call of a PREFIX sets it, later ones keep it. A program of files of several folders is built
# without ORVELLA_TEST_DATA_DIR (a file that reads it fails to compile there):
# its code reads the test's environment, or the folder keeps a program of its own.
# In the ThreadSanitizer tree the files of the tests in
# tools/thread_stage_tests.txt are programs of their own as well, each named as
# its test: the ThreadSanitizer stage of tools/test.sh builds those programs
# and not the whole test programs that hold the files in the other trees.
set(ORVELLA_OWN_PROGRAM_TESTS "")
if(ORVELLA_TSAN)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../tools/thread_stage_tests.txt ORVELLA_OWN_PROGRAM_TESTS REGEX "^[A-Za-z0-9_]+$")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tools/thread_stage_tests.txt)
endif()
function(orvella_add_tests prefix)
  if(NOT ORVELLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "BATCHED" "DIR;PROGRAM;UNITY_GROUP" "LIBS;DISPLAY_TESTS;UNBATCHED;FILES" ${ARGN})
  set(_program ${prefix}_tests)
  if(ARG_PROGRAM)
    set(_program ${ARG_PROGRAM})
    if(NOT ARG_BATCHED)
      message(FATAL_ERROR "orvella_add_tests(${prefix}): the files of a shared PROGRAM are BATCHED")
    endif()
  endif()
  # The first call of a prefix names its program; a later call of the same prefix
  # with a PROGRAM of its own leaves the variable as it is (that program is named by
  # its PROGRAM name), so settings made after it still reach the first program.
  if(NOT DEFINED ${prefix}_tests)
    set(${prefix}_tests ${_program} PARENT_SCOPE)
  endif()
  if(ARG_FILES)
    set(_sources "")
    foreach(_stem ${ARG_FILES})
      if(NOT EXISTS ${ARG_DIR}/${_stem}.cpp)
        message(FATAL_ERROR "orvella_add_tests(${prefix}): no test file ${ARG_DIR}/${_stem}.cpp")
      endif()
      list(APPEND _sources ${ARG_DIR}/${_stem}.cpp)
    endforeach()
    # In the order of a folder's listing, as without FILES.
    list(SORT _sources)
    _orvella_claim_test_files(${prefix} ${ARG_DIR} "${_sources}")
  else()
    file(GLOB _sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  endif()
  set(_shared_sources "")
  set(_shared_stems "")
  foreach(_src ${_sources})
    get_filename_component(_stem ${_src} NAME_WE)
    _orvella_replaces_process_functions(${_src} _own_program)
    if(NOT _own_program AND "${prefix}_${_stem}" IN_LIST ORVELLA_OWN_PROGRAM_TESTS)
      set(_own_program ON)
    endif()
    if(_own_program)
      _orvella_test_program(${prefix} ${prefix}_${_stem} "${_src}" "${ARG_DIR}" "${ARG_LIBS}")
      set_property(GLOBAL PROPERTY ORVELLA_TEST_PROGRAM_${prefix}_${_stem} ${prefix}_${_stem})
      set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_FILES_${prefix} ${_stem})
      set_property(GLOBAL PROPERTY ORVELLA_TEST_FILE_DIR_${prefix}_${_stem} ${ARG_DIR})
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
      get_property(_suite_file GLOBAL PROPERTY ORVELLA_TEST_SUITE_${_program}_${_suite})
      if(_suite_file)
        message(FATAL_ERROR "Test suite ${_suite} is defined in ${_suite_file} and in ${_src}, "
          "which build one test program (${_program}); give one of them another suite name")
      endif()
      set_property(GLOBAL PROPERTY ORVELLA_TEST_SUITE_${_program}_${_suite} ${_src})
    endforeach()
    list(APPEND _shared_sources ${_src})
    set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_FILES_${prefix} ${_stem})
    set_property(GLOBAL PROPERTY ORVELLA_TEST_FILE_DIR_${prefix}_${_stem} ${ARG_DIR})
    list(APPEND _shared_stems ${_stem})
    set(_filter_${_stem} "${_filter}")
  endforeach()
  if(_shared_sources AND ARG_PROGRAM)
    if(TARGET ${_program})
      # Made by an earlier call: these files join it.
      target_sources(${_program} PRIVATE ${_shared_sources})
      target_link_libraries(${_program} PRIVATE ${ARG_LIBS})
      set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_PROGRAMS_${prefix} ${_program})
      get_target_property(_data_dir ${_program} ORVELLA_TEST_DATA_DIR)
      if(NOT _data_dir STREQUAL "${ARG_DIR}/data")
        set_target_properties(${_program} PROPERTIES ORVELLA_TEST_DATA_DIR "")
      endif()
    else()
      _orvella_test_program(${prefix} ${_program} "${_shared_sources}" "${ARG_DIR}" "${ARG_LIBS}")
      set_target_properties(${_program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      orvella_gcc_options(${_program} -Wno-subobject-linkage)
    endif()
    _orvella_unity_groups(${_program} "${ARG_UNITY_GROUP}" ${prefix} "${_shared_sources}" "${ARG_UNBATCHED}")
  elseif(_shared_sources)
    _orvella_test_program(${prefix} ${_program} "${_shared_sources}" "${ARG_DIR}" "${ARG_LIBS}")
    if(ARG_BATCHED)
      orvella_unity_build(${_program} SKIP ${ARG_UNBATCHED})
      set_target_properties(${_program} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
      # A batch includes its files as a source includes headers: a fixture in
      # a file's unnamed namespace, the base of the file's test classes, would
      # be warned of as a header's type that other sources see.
      orvella_gcc_options(${_program} -Wno-subobject-linkage)
    endif()
  endif()
  foreach(_stem ${_shared_stems})
    set_property(GLOBAL PROPERTY ORVELLA_TEST_PROGRAM_${prefix}_${_stem} ${_program})
    _orvella_add_test_on_display(${prefix}_${_stem} ${_program} "--gtest_filter=${_filter_${_stem}}" "${_stem}"
      "${ARG_DISPLAY_TESTS}")
    # The file's fixtures folder, for the support code a shared program holds once.
    set_property(TEST ${prefix}_${_stem} APPEND PROPERTY ENVIRONMENT "ORVELLA_TEST_DATA_DIR=${ARG_DIR}/data")
  endforeach()
  # Every program of these tests, to build them by one name (a later call of
  # the same prefix, with a PROGRAM of its own, adds its program).
  get_property(_programs GLOBAL PROPERTY ORVELLA_TEST_PROGRAMS_${prefix})
  if(NOT TARGET ${prefix}_test_programs)
    add_custom_target(${prefix}_test_programs)
  endif()
  add_dependencies(${prefix}_test_programs ${_programs})
endfunction()

# The files of a folder that several test programs share (orvella_add_tests
# FILES): each is claimed by one program, and, once the project is read, no
# .cpp of the folder is left without a program.
function(_orvella_claim_test_files prefix dir sources)
  string(MAKE_C_IDENTIFIER "${dir}" _key)
  get_property(_known GLOBAL PROPERTY ORVELLA_SHARED_TEST_DIR_${_key} SET)
  if(NOT _known)
    set_property(GLOBAL PROPERTY ORVELLA_SHARED_TEST_DIR_${_key} "")
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _orvella_check_shared_test_dir [[${dir}]])")
  endif()
  foreach(_src ${sources})
    get_property(_owner GLOBAL PROPERTY ORVELLA_SHARED_TEST_FILE_${_key}_${_src})
    if(_owner)
      message(FATAL_ERROR "${_src} is a test file of ${_owner} and of ${prefix}")
    endif()
    set_property(GLOBAL PROPERTY ORVELLA_SHARED_TEST_FILE_${_key}_${_src} ${prefix})
    set_property(GLOBAL APPEND PROPERTY ORVELLA_SHARED_TEST_DIR_${_key} ${_src})
  endforeach()
endfunction()

function(_orvella_check_shared_test_dir dir)
  string(MAKE_C_IDENTIFIER "${dir}" _key)
  get_property(_claimed GLOBAL PROPERTY ORVELLA_SHARED_TEST_DIR_${_key})
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(_src ${_sources})
    if(NOT _src IN_LIST _claimed)
      message(FATAL_ERROR "${_src} is the test file of no program: name it in the FILES of an "
        "orvella_add_tests of ${dir}")
    endif()
  endforeach()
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
  get_property(_dir GLOBAL PROPERTY ORVELLA_TEST_FILE_DIR_${prefix}_${stem})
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

# The headers nearly every test file reads: GoogleTest and the standard
# library's most used parts. They are compiled once per build tree, in a
# precompiled header that every test program without one of its own reuses.
set(ORVELLA_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h>
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>)

# orvella_test_precompiled_headers(PREFIX headers...)
# Heavy headers that most files of the test program PREFIX_tests (of
# orvella_add_tests(PREFIX)) read besides the common ones: the program gets a
# precompiled header of its own, of the common headers and these.
function(orvella_test_precompiled_headers prefix)
  if(NOT ORVELLA_BUILD_TESTS OR NOT TARGET ${prefix}_tests)
    return()
  endif()
  target_precompile_headers(${prefix}_tests PRIVATE ${ORVELLA_TEST_PRECOMPILED_HEADERS} ${ARGN})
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

# The compile settings of every test program, shared with the program that
# builds their precompiled header (a precompiled header is only used with the
# options it was made with).
function(_orvella_test_compile_settings target)
  orvella_warnings(${target})
  if(ORVELLA_SANITIZE)
    # The test programs' own code (assertion macros, fixtures) needs no -O2;
    # the libraries they drive keep it. This makes the sanitizer tree's
    # test compiles much lighter.
    # The undefined-behaviour checks stay on the libraries under test; on
    # the test programs' own code they doubled the compile time and checked
    # nothing of the product. The tests' own code compiles at -O0, in about
    # a fifth of the time of -O1 (a test file over GoogleTest's assertion
    # templates is mostly their instantiation), and stays instrumented; the
    # libraries it calls do the work. A folder whose tests' own code does
    # heavy or timed work sets ORVELLA_TEST_OPTIMISATION to -O1.
    if(NOT ORVELLA_TEST_OPTIMISATION)
      set(ORVELLA_TEST_OPTIMISATION -O0)
    endif()
    target_compile_options(${target} PRIVATE ${ORVELLA_TEST_OPTIMISATION} -fno-sanitize=undefined)
    # A precompiled header is used only at the level it was compiled at.
    set_target_properties(${target} PROPERTIES ORVELLA_TEST_OPTIMISATION ${ORVELLA_TEST_OPTIMISATION})
  else()
    # In the optimised trees too the tests' own code compiles at -O1 (the
    # later option wins), while the engine they drive keeps the build's level:
    # the engine's tests run in seconds there, and their -O3 compile cost
    # twice the engine's own.
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  endif()
endfunction()

# The program that holds the shared precompiled header: an executable, so that
# it is compiled as the test programs are (position-independent executable
# code), with their settings. Made in the top folder, whose settings every
# folder inherits.
function(_orvella_test_pch_program out optimisation)
  set(_target orvella_test_pch)
  if(optimisation AND NOT optimisation STREQUAL "-O1")
    string(REPLACE "-" "_" _suffix "${optimisation}")
    string(APPEND _target ${_suffix})
  endif()
  set(ORVELLA_TEST_OPTIMISATION ${optimisation})
  if(NOT TARGET ${_target})
    set(_source ${CMAKE_BINARY_DIR}/orvella_test_pch.cpp)
    file(CONFIGURE OUTPUT ${_source} CONTENT "int main() { return 0; }\n")
    add_executable(${_target} ${_source})
    target_link_libraries(${_target} PRIVATE GTest::gtest Threads::Threads)
    _orvella_test_compile_settings(${_target})
    target_precompile_headers(${_target} PRIVATE ${ORVELLA_TEST_PRECOMPILED_HEADERS})
  endif()
  set(${out} ${_target} PARENT_SCOPE)
endfunction()

# Called in the top folder once the whole project is read: a test program
# that got no precompiled header of its own (target_precompile_headers after
# orvella_add_tests) reuses the shared one.
function(_orvella_share_test_pch name)
  get_target_property(_own ${name} PRECOMPILE_HEADERS)
  get_target_property(_reused ${name} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT _own AND NOT _reused)
    get_target_property(_optimisation ${name} ORVELLA_TEST_OPTIMISATION)
    if(NOT _optimisation)
      set(_optimisation "")
    endif()
    _orvella_test_pch_program(_pch_program "${_optimisation}")
    target_precompile_headers(${name} REUSE_FROM ${_pch_program})
  endif()
endfunction()

function(_orvella_test_program prefix name sources dir libs)
  add_executable(${name} ${sources})
  set_property(GLOBAL APPEND PROPERTY ORVELLA_TEST_PROGRAMS_${prefix} ${name})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # The data folder of the program's test folder; none for a program of
  # several folders (orvella_add_tests PROGRAM).
  set_target_properties(${name} PROPERTIES ORVELLA_TEST_DATA_DIR "${dir}/data")
  set(_data_dir "$<TARGET_PROPERTY:${name},ORVELLA_TEST_DATA_DIR>")
  target_compile_definitions(${name} PRIVATE
    ORVELLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    "$<$<BOOL:${_data_dir}>:ORVELLA_TEST_DATA_DIR=\"${_data_dir}\">")
  _orvella_test_compile_settings(${name})
  # A deferred call reads its arguments when it runs: they are written in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _orvella_share_test_pch [[${name}]])")
endfunction()

# One test per file: its cases run in one process, as a developer runs them.
# Starting an instrumented program costs up to a second, which per case added
# up to minutes of the suite.
# The command-line VST3 host keeps what its scan of a bundle found in the
# tree's folder (ORVELLA_VST3HOST_SCAN_CACHE, as a host keeps its list of
# plug-ins): the tests scan a built bundle once, and their later host runs
# make the plug-in once instead of twice (the scan initialises an instance
# too, about a second of an instrumented run). The host writes the file
# whole and moves it in place, and scans again a module whose size or time
# of change differs.
# A test that passes leaves no scratch folder behind (tools/run_test.sh).
# ThreadSanitizer runs a program several times slower than AddressSanitizer
# (every memory access is checked against every thread's history): the
# factory bank's tests, about a hundred runs of the plug-in in the host, took
# 35 minutes there on a shared machine, and its tests get an hour.
if(ORVELLA_TSAN)
  set(ORVELLA_TEST_TIMEOUT 3600)
else()
  set(ORVELLA_TEST_TIMEOUT 1500)
endif()
function(_orvella_add_test name program arguments)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tools/run_test.sh ${program} ${arguments})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ORVELLA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp/${name};ORVELLA_VST3HOST_SCAN_CACHE=${PROJECT_BINARY_DIR}/vst3host-scans"
    TIMEOUT ${ORVELLA_TEST_TIMEOUT})
endfunction()

# A test of a file that needs a display runs its program on a virtual X server
# of its own (tools/on_display.sh), on a 24-bit screen (what Mesa's software
# OpenGL needs); other tests run as they are.
function(_orvella_add_test_on_display name program arguments stem display_stems)
  if(NOT stem IN_LIST display_stems)
    _orvella_add_test(${name} ${program} "${arguments}")
    return()
  endif()
  find_program(ORVELLA_XVFB Xvfb REQUIRED)
  _orvella_add_test(${name} bash
    "${PROJECT_SOURCE_DIR}/tools/on_display.sh;$<TARGET_FILE:${program}>;${arguments}")
endfunction()

# orvella_link_shared_in_test_trees()
# In the sanitizer trees, every program (tests, tools, benchmarks) links the
# project's static libraries as shared objects instead, one per library
# (shared/liborvella_shared_<library>.so, of the whole archive, linking its
# dependencies' shared objects in turn): each library's instrumented code and
# line tables exist once per tree instead of once per program, which cut the
# sanitizer tree from about 30 GB to about 5. A program's link line names the
# shared objects only, never the archives (an archive member pulled in beside
# a shared object would be a second copy of its code and data); each shared
# object carries its library's include folders, definitions and options.
# Their libraries are compiled with default visibility there, so that the
# shared objects export what the programs call; the plug-in bundle and the
# processor library link the archives as in every tree, their version
# scripts keep the names local.
# Called in the top folder once every folder is read.
function(orvella_link_shared_in_test_trees)
  if(NOT ORVELLA_SHARED_TEST_LIBRARIES)
    return()
  endif()
  _orvella_executables_below(${PROJECT_SOURCE_DIR} _programs)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/orvella_shared_library.cpp CONTENT "// The archive is the library.\n")
  foreach(_program IN LISTS _programs)
    get_target_property(_links ${_program} LINK_LIBRARIES)
    if(_links)
      _orvella_shared_links("${_links}" _shared_links)
      set_property(TARGET ${_program} PROPERTY LINK_LIBRARIES ${_shared_links})
    endif()
  endforeach()
endfunction()

# Every executable made in `dir` and the folders below it.
function(_orvella_executables_below dir out)
  set(_found "")
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      list(APPEND _found ${_target})
    endif()
  endforeach()
  get_property(_folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_folder IN LISTS _folders)
    _orvella_executables_below(${_folder} _below)
    list(APPEND _found ${_below})
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

# The project library that a link item names (ALIAS and $<LINK_ONLY:...>
# seen through), or "" for anything else.
function(_orvella_project_library item out)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" _item "${item}")
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET "${_item}")
    return()
  endif()
  get_target_property(_aliased ${_item} ALIASED_TARGET)
  if(_aliased)
    set(_item ${_aliased})
  endif()
  get_target_property(_imported ${_item} IMPORTED)
  if(NOT _imported)
    set(${out} ${_item} PARENT_SCOPE)
  endif()
endfunction()

# The link items `items` with each of the project's static libraries replaced
# by its shared object.
function(_orvella_shared_links items out)
  set(_result "")
  foreach(_item IN LISTS items)
    _orvella_project_library("${_item}" _library)
    if(_library)
      get_target_property(_type ${_library} TYPE)
      if(_type STREQUAL "STATIC_LIBRARY")
        _orvella_shared_of(${_library} _item)
      elseif(_type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_deps ${_library} INTERFACE_LINK_LIBRARIES)
        if(_deps)
          _orvella_shared_links("${_deps}" _mapped)
          if(NOT _mapped STREQUAL _deps)
            message(FATAL_ERROR "The interface library ${_library} links static libraries of the project "
              "(${_deps}); link them where it is used")
          endif()
        endif()
      endif()
    endif()
    list(APPEND _result "${_item}")
  endforeach()
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

# The shared object of the project's static library `archive`, made the first
# time it is asked for.
function(_orvella_shared_of archive out)
  set(_shared orvella_shared_${archive})
  set(${out} ${_shared} PARENT_SCOPE)
  if(TARGET ${_shared})
    return()
  endif()
  get_property(_pending GLOBAL PROPERTY ORVELLA_SHARED_PENDING)
  if(archive IN_LIST _pending)
    message(FATAL_ERROR "The static libraries ${_pending} link one another in a circle: "
      "each shared object of the test trees needs the one before it")
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVELLA_SHARED_PENDING ${archive})
  # What the library links: the project's libraries as their shared objects,
  # the rest as it is; what it links privately is not handed on.
  get_target_property(_deps ${archive} INTERFACE_LINK_LIBRARIES)
  if(NOT _deps)
    set(_deps "")
  endif()
  set(_public "")
  set(_private "")
  foreach(_dep IN LISTS _deps)
    if(_dep MATCHES "^\\$<LINK_ONLY:(.+)>$")
      # Linked only: no sources or settings of an interface target come with it.
      _orvella_shared_links("${CMAKE_MATCH_1}" _dep)
      list(APPEND _private "$<LINK_ONLY:${_dep}>")
    else()
      _orvella_shared_links("${_dep}" _dep)
      list(APPEND _public "${_dep}")
    endif()
  endforeach()
  add_library(${_shared} SHARED ${CMAKE_BINARY_DIR}/orvella_shared_library.cpp)
  # The archive by its file: the archives it would bring along are replaced
  # by their shared objects above.
  target_link_libraries(${_shared} PUBLIC ${_public}
    PRIVATE ${_private} "$<LINK_LIBRARY:WHOLE_ARCHIVE,$<TARGET_FILE:${archive}>>")
  add_dependencies(${_shared} ${archive})
  # The sources a library names in ORVELLA_PROGRAM_SOURCES are compiled
  # into every program that links its shared object as well: code that asks
  # which binary holds it (dladdr) finds the program, as where the library is
  # linked statically; the program's copy is the one every caller reaches.
  get_target_property(_program_sources ${archive} ORVELLA_PROGRAM_SOURCES)
  if(_program_sources)
    add_library(${_shared}_program OBJECT ${_program_sources})
    target_link_libraries(${_shared}_program PRIVATE ${archive})
    # Programs only: a shared object that held a copy would find itself.
    target_link_libraries(${_shared} INTERFACE
      "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:${_shared}_program>>")
  else()
    # The library's calls to its own functions stay inside its shared object.
    # A program exports its copies of the inline and template functions it
    # shares with a library it links (the engine's modules and containers in
    # the engine's tests), compiled with the test's options (-O0): the library
    # would run those instead of its own. Bound at link time, the calls need
    # no lookup by name either when a program starts. Data (a function's
    # static variable) is still one object per process.
    target_link_options(${_shared} PRIVATE "LINKER:-Bsymbolic-functions")
  endif()
  # Its usage requirements are the library's own.
  foreach(_property IN ITEMS INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
      COMPILE_OPTIONS COMPILE_FEATURES LINK_OPTIONS LINK_DIRECTORIES PRECOMPILE_HEADERS)
    get_target_property(_value ${archive} INTERFACE_${_property})
    if(_value)
      set_property(TARGET ${_shared} APPEND PROPERTY INTERFACE_${_property} "${_value}")
    endif()
  endforeach()
  # Debian's static system archives are linked as the deliverables link
  # them, their names local to the object that holds them.
  list(JOIN ORVELLA_SYSTEM_ARCHIVES ":" _system_archives)
  target_link_options(${_shared} PRIVATE "LINKER:--exclude-libs,${_system_archives}")
  set_target_properties(${_shared} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/shared
    LINK_DEPENDS $<TARGET_FILE:${archive}>)
  set_target_properties(${archive} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  get_property(_pending GLOBAL PROPERTY ORVELLA_SHARED_PENDING)
  list(REMOVE_ITEM _pending ${archive})
  set_property(GLOBAL PROPERTY ORVELLA_SHARED_PENDING "${_pending}")
endfunction()
