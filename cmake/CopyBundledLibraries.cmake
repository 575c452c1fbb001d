# Copies into a bundle's binary folder the shared libraries its binaries need
# that a desktop does not have (cmake -P, run by the bundle's contents step).
#
#   -DLDD=<ldd> -DDESTINATION=<folder> -DBINARIES=<file>|<file>...
#
# Every library the loader resolves for a binary (ldd: the binary's and their
# dependencies, transitively) that is neither one of the system's own
# (cmake/OrvellaSystemLibraries.cmake) nor already in the folder is copied
# there under its file name, the one the binaries ask for.

include(${CMAKE_CURRENT_LIST_DIR}/OrvellaSystemLibraries.cmake)

string(REPLACE "|" ";" _binaries "${BINARIES}")
get_filename_component(_destination "${DESTINATION}" REALPATH)
foreach(_binary IN LISTS _binaries)
  orvella_loaded_libraries(${LDD} "${_binary}" _entries)
  if(_entries STREQUAL "failed")
    message(FATAL_ERROR "ldd failed on ${_binary}")
  endif()
  foreach(_entry IN LISTS _entries)
    string(REPLACE "|" ";" _entry "${_entry}")
    list(GET _entry 0 _name)
    list(GET _entry 1 _path)
    if(_path STREQUAL "not")
      message(FATAL_ERROR "${_binary} needs ${_name}, which is not installed")
    endif()
    get_filename_component(_folder "${_path}" DIRECTORY)
    get_filename_component(_folder "${_folder}" REALPATH)
    if(NOT _folder STREQUAL _destination)
      get_filename_component(_real "${_path}" REALPATH)
      file(COPY_FILE "${_real}" "${DESTINATION}/${_name}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
endforeach()
