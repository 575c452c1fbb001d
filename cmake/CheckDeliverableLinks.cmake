# Checks what the deliverables need at run time and which foundation copy
# they hold (cmake -P, run as a test).
#
#   -DREADELF=<readelf> -DNM=<nm> -DLDD=<ldd>
#   -DBUNDLE=<Orvella.so> -DBUNDLE_ARCHIVES=<a>|<a>...
#   -DPROCESSOR=<liborvellaProcessor.so> -DPROCESSOR_ARCHIVES=<a>|<a>...
#       each deliverable and the archives of the foundation copy it links
#   -DPROCESSOR_MAP=<file>         the processor library's link map
#   -DSANITIZED=ON|OFF             the sanitizer runtimes are allowed too
#
# 1. Each library names (DT_NEEDED) only the system's own libraries
#    (cmake/OrvellaSystemLibraries.cmake) and the shared libraries the bundle
#    carries beside it; everything the loader resolves for it (ldd) is one of
#    the system's or lies in the bundle. libsndfile and SQLite are opened by
#    name at run time and never named.
# 2. No global function of the foundation archives is defined in a library
#    more often than in the archives (a second copy of the code).
# 3. The processor library's copy of the foundation comes from the archives
#    compiled once for every binary: each of PROCESSOR_ARCHIVES gives members
#    to it, and no archive of a second compile ("_processor.a") does.
# 4. No library takes atexit or at_quick_exit from another library: the C
#    library's per-module ones (libc_nonshared.a) tie a handler to the
#    library that registers it, so it runs when the host unloads the module,
#    not at the host's exit after the module's code is gone.
# 5. The processor library leaves no thread-local destructor
#    (__cxa_thread_atexit) on the threads that call it: the C library keeps a
#    module loaded while any thread holds one of its destructors, so a host's
#    thread that asked for a name would keep the library after it unloads it.

include(${CMAKE_CURRENT_LIST_DIR}/OrvellaSystemLibraries.cmake)

set(_failures "")

# The functions of nm type `types` that nm lists in `text`, demangled, into
# the list named `out`.
function(_orvella_functions text types out)
  string(REGEX MATCHALL "\n[0-9a-f]+ [${types}] [^\n]+" _lines "\n${text}")
  # One pass over the whole list: appending name by name copies the list each
  # time, which takes minutes over the hundreds of thousands of functions of an
  # unoptimised library.
  list(TRANSFORM _lines REPLACE "^\n[0-9a-f]+ [${types}] " "")
  set(${out} "${_lines}" PARENT_SCOPE)
endfunction()

function(_orvella_check_library library archives)
  set(_failures "${_failures}")
  if(NOT EXISTS "${library}")
    string(APPEND _failures "${library}: not built\n")
    set(_failures "${_failures}" PARENT_SCOPE)
    return()
  endif()

  execute_process(COMMAND ${READELF} -d -W "${library}" OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    string(APPEND _failures "${library}: readelf failed\n")
  endif()
  get_filename_component(_folder "${library}" DIRECTORY)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" _entries "${_dynamic}")
  set(_needed "")
  foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" _name "${_entry}")
    list(APPEND _needed ${_name})
    if(_name MATCHES "^lib(asan|ubsan|tsan|clang_rt\\.(asan|tsan)-x86_64)\\." AND NOT SANITIZED)
      string(APPEND _failures "${library}: needs the sanitizer runtime ${_name}\n")
    elseif(NOT _name MATCHES "${ORVELLA_SYSTEM_LIBRARY_PATTERN}" AND NOT EXISTS "${_folder}/${_name}")
      string(APPEND _failures "${library}: needs ${_name}, which is neither the system's nor in the bundle\n")
    endif()
  endforeach()
  # What the loader resolves, transitively.
  orvella_loaded_libraries(${LDD} "${library}" _entries)
  if(_entries STREQUAL "failed")
    string(APPEND _failures "${library}: ldd failed\n")
    set(_entries "")
  endif()
  get_filename_component(_real_folder "${_folder}" REALPATH)
  foreach(_entry IN LISTS _entries)
    string(REPLACE "|" ";" _entry "${_entry}")
    list(GET _entry 0 _name)
    list(GET _entry 1 _path)
    get_filename_component(_in "${_path}" DIRECTORY)
    get_filename_component(_in "${_in}" REALPATH)
    if(NOT _in STREQUAL _real_folder)
      string(APPEND _failures "${library}: loads ${_name} from ${_path}, outside the bundle\n")
    endif()
  endforeach()

  # How often each foundation function is defined in the archives...
  string(REPLACE "|" ";" archives "${archives}")
  set(_keys "")
  foreach(_archive IN LISTS archives)
    execute_process(COMMAND ${NM} -C --defined-only "${_archive}" OUTPUT_VARIABLE _text RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      string(APPEND _failures "${_archive}: nm failed\n")
    endif()
    # The foundation's own functions: those it defines for others (global).
    _orvella_functions("${_text}" "T" _names)
    foreach(_name IN LISTS _names)
      string(MD5 _key "${_name}")
      if(NOT DEFINED _in_archives_${_key})
        set(_in_archives_${_key} 0)
        set(_in_library_${_key} 0)
        set(_name_${_key} "${_name}")
        list(APPEND _keys ${_key})
      endif()
      math(EXPR _in_archives_${_key} "${_in_archives_${_key}} + 1")
    endforeach()
  endforeach()
  # ...and in the library.
  execute_process(COMMAND ${NM} -C --defined-only "${library}" OUTPUT_VARIABLE _text RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    string(APPEND _failures "${library}: nm failed\n")
  endif()
  # In the library the version script has made them local.
  _orvella_functions("${_text}" "Tt" _names)
  set(_found 0)
  foreach(_name IN LISTS _names)
    string(MD5 _key "${_name}")
    if(DEFINED _in_library_${_key})
      math(EXPR _in_library_${_key} "${_in_library_${_key}} + 1")
      math(EXPR _found "${_found} + 1")
    endif()
  endforeach()
  if(_found EQUAL 0)
    string(APPEND _failures "${library}: none of the foundation's functions found (stripped?)\n")
  endif()
  foreach(_key IN LISTS _keys)
    if(_in_library_${_key} GREATER _in_archives_${_key})
      string(APPEND _failures "${library}: ${_name_${_key}} defined ${_in_library_${_key}} times\n")
    endif()
  endforeach()

  execute_process(COMMAND ${NM} -D --undefined-only "${library}" OUTPUT_VARIABLE _text RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    string(APPEND _failures "${library}: nm -D failed\n")
  endif()
  foreach(_exit_function IN ITEMS atexit at_quick_exit)
    if(_text MATCHES "(^|\n) *U ${_exit_function}(@[^\n]*)?(\n|$)")
      string(APPEND _failures "${library}: takes ${_exit_function} from another library; its handlers would outlive it\n")
    endif()
  endforeach()
  set(_failures "${_failures}" PARENT_SCOPE)
endfunction()

_orvella_check_library("${BUNDLE}" "${BUNDLE_ARCHIVES}")
_orvella_check_library("${PROCESSOR}" "${PROCESSOR_ARCHIVES}")

execute_process(COMMAND ${NM} -D --undefined-only "${PROCESSOR}" OUTPUT_VARIABLE _processor_imports
  RESULT_VARIABLE _status)
if(_status EQUAL 0 AND _processor_imports MATCHES "(^|\n) *U __cxa_thread_atexit(_impl)?(@[^\n]*)?(\n|$)")
  string(APPEND _failures "${PROCESSOR}: leaves thread-local destructors on its callers' threads, which keep it loaded\n")
endif()

if(PROCESSOR_MAP)
  if(NOT EXISTS "${PROCESSOR_MAP}")
    string(APPEND _failures "${PROCESSOR_MAP}: no link map\n")
  else()
    file(READ "${PROCESSOR_MAP}" _map)
    string(FIND "${_map}" "_processor.a(" _at)
    if(NOT _at EQUAL -1)
      string(APPEND _failures "the processor library links an archive of a second foundation compile\n")
    endif()
    string(REPLACE "|" ";" _processor_archives "${PROCESSOR_ARCHIVES}")
    foreach(_archive IN LISTS _processor_archives)
      get_filename_component(_archive_name "${_archive}" NAME)
      string(FIND "${_map}" "/${_archive_name}(" _at)
      if(_at EQUAL -1)
        string(APPEND _failures "the processor library takes nothing from ${_archive_name}\n")
      endif()
    endforeach()
  endif()
endif()

if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
