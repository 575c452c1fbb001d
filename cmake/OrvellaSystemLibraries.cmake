# The libraries every desktop Linux has, which the deliverables may name at
# run time (included by cmake/CopyBundledLibraries.cmake and
# cmake/CheckDeliverableLinks.cmake): the C and C++ runtimes, X11, GL, ALSA,
# freetype and fontconfig, and the sanitizer runtimes of the test builds.
set(ORVELLA_SYSTEM_LIBRARY_PATTERN
  "^(linux-vdso\\.so\\.1|libc\\.so\\.6|libm\\.so\\.6|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|ld-linux-x86-64\\.so\\.2|libpthread\\.so\\.0|libdl\\.so\\.2|librt\\.so\\.1|libX[A-Za-z0-9]*\\.so\\.[0-9]+|libxcb[a-z0-9-]*\\.so\\.[0-9]+|libGL[A-Za-z]*\\.so\\.[0-9]+|libasound\\.so\\.2|libfreetype\\.so\\.6|libfontconfig\\.so\\.1|lib(asan|ubsan|tsan)\\.so\\.[0-9]+|libclang_rt\\.(asan|tsan)-x86_64\\.so)$")

# orvella_loaded_libraries(<ldd> <binary> <out>)
# What the loader resolves for the binary (ldd: its libraries and theirs,
# transitively) apart from the system's own, as "<name>|<path>" entries into
# the list <out> (<path> is "not" when the library is not found). Sets <out>
# to the text "failed" when ldd fails.
function(orvella_loaded_libraries ldd binary out)
  execute_process(COMMAND ${ldd} "${binary}" OUTPUT_VARIABLE _listing RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    set(${out} "failed" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL "[^\n\t ]+ => [^\n]+" _lines "${_listing}")
  set(_entries "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE " => .*" "" _name "${_line}")
    string(REGEX REPLACE ".* => ([^ ]+).*" "\\1" _path "${_line}")
    if(NOT _name MATCHES "${ORVELLA_SYSTEM_LIBRARY_PATTERN}")
      list(APPEND _entries "${_name}|${_path}")
    endif()
  endforeach()
  set(${out} "${_entries}" PARENT_SCOPE)
endfunction()
