# Packed relative relocations in the sanitizer trees.
#
# The sanitizers describe every instrumented global and every check site in
# records that point at the code and data they describe; a shared object of
# the GUI library holds millions of them. Each pointer needs a relative
# relocation when the object is loaded, and in the plain form each one takes
# 24 bytes of relocation table that the loader reads page by page at every
# start of every test program and every host run. Packed (DT_RELR), runs of
# such pointers take a word and a bitmap, so the table shrinks to a few
# hundred kilobytes.
#
# glibc loads objects with packed relocations from version 2.36 on, and only
# those that ask for its GLIBC_ABI_DT_RELR version: newer linkers add that
# need themselves (-z pack-relative-relocs), lld 14 does not. There a small
# object of the tree names the version's symbol, which gives every output
# the need. Either way the choice is tried first: a program that links a
# shared object packed this way has to start and read the object's data,
# or the tree links as before.
#
# orvella_pack_relative_relocations()
#   Adds the link options to every program and shared object that follows.
# orvella_pack_target_relocations(<target>)
#   Adds them to <target> only (a target linked with lld, as the
#   deliverables are in every tree).

function(_orvella_relr_try result)
  set(_dir ${CMAKE_BINARY_DIR}/CMakeFiles/OrvellaRelr)
  file(MAKE_DIRECTORY ${_dir})
  file(WRITE ${_dir}/shared.cpp
    "static int values[4] = {1, 2, 3, 4};\n"
    "int *pointers[4] = {&values[0], &values[1], &values[2], &values[3]};\n"
    "int Sum() { int sum = 0; for (int *p : pointers) sum += *p; return sum; }\n")
  file(WRITE ${_dir}/main.cpp "int Sum();\nint main() { return Sum() == 10 ? 0 : 1; }\n")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -fPIC -shared -fuse-ld=lld ${ARGN} ${_dir}/shared.cpp -o ${_dir}/libshared.so
    RESULT_VARIABLE _shared OUTPUT_QUIET ERROR_QUIET)
  if(NOT _shared EQUAL 0)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -fPIE -pie -fuse-ld=lld ${ARGN} ${_dir}/main.cpp -L${_dir} -lshared
      -Wl,-rpath,${_dir} -o ${_dir}/main
    RESULT_VARIABLE _program OUTPUT_QUIET ERROR_QUIET)
  if(NOT _program EQUAL 0)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  # The object has to hold packed relocations (an unknown -z value is only a
  # warning) and the program has to start with it.
  execute_process(COMMAND ${CMAKE_READELF} -d ${_dir}/libshared.so OUTPUT_VARIABLE _dynamic ERROR_QUIET)
  execute_process(COMMAND ${_dir}/main RESULT_VARIABLE _run OUTPUT_QUIET ERROR_QUIET)
  if(_dynamic MATCHES "\\(RELR\\)" AND _run EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

# The options, found once per tree and kept in ORVELLA_RELR_OPTIONS (empty
# when packing is not available).
function(_orvella_relr_options result)
  get_property(_found GLOBAL PROPERTY ORVELLA_RELR_FOUND)
  if(_found)
    get_property(_options GLOBAL PROPERTY ORVELLA_RELR_OPTIONS)
    set(${result} "${_options}" PARENT_SCOPE)
    return()
  endif()
  set(_options "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_READELF)
    _orvella_relr_try(_packs -Wl,-z,pack-relative-relocs)
    if(_packs)
      set(_options "LINKER:-z,pack-relative-relocs")
    else()
      # The version's symbol, named by a pointer the linker keeps.
      set(_dir ${CMAKE_BINARY_DIR}/CMakeFiles/OrvellaRelr)
      set(_need ${_dir}/relr_version_need.o)
      file(WRITE ${_dir}/relr_version_need.c
        "extern const char GLIBC_ABI_DT_RELR[];\n"
        "__attribute__((visibility(\"hidden\"), used)) const void *const orvella_relr_version_need = GLIBC_ABI_DT_RELR;\n")
      execute_process(COMMAND ${CMAKE_C_COMPILER} -fPIC -c ${_dir}/relr_version_need.c -o ${_need}
        RESULT_VARIABLE _compiled OUTPUT_QUIET ERROR_QUIET)
      if(_compiled EQUAL 0)
        _orvella_relr_try(_packs -Wl,--pack-dyn-relocs=relr ${_need} -Wl,--undefined=orvella_relr_version_need)
        if(_packs)
          set(_options "LINKER:--pack-dyn-relocs=relr" ${_need} "LINKER:--undefined=orvella_relr_version_need")
        endif()
      endif()
    endif()
  endif()
  if(_options)
    message(STATUS "Packed relative relocations: ${_options}")
  else()
    message(STATUS "Packed relative relocations: not available")
  endif()
  set_property(GLOBAL PROPERTY ORVELLA_RELR_FOUND ON)
  set_property(GLOBAL PROPERTY ORVELLA_RELR_OPTIONS "${_options}")
  set(${result} "${_options}" PARENT_SCOPE)
endfunction()

function(orvella_pack_relative_relocations)
  _orvella_relr_options(_options)
  if(_options)
    add_link_options(${_options})
  endif()
endfunction()

function(orvella_pack_target_relocations target)
  _orvella_relr_options(_options)
  if(_options)
    target_link_options(${target} PRIVATE ${_options})
  endif()
endfunction()
