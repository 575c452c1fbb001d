# Mirrors a resources folder into a bundle's Contents/Resources, leaving alone
# the folders other build steps write there (the factory bank and samples):
#   cmake -DSOURCE=<folder> -DDESTINATION=<Contents/Resources>
#         [-DKEEP=<name>|<name>...] -P MirrorBundleResources.cmake
# Every other entry of DESTINATION is removed first, so a file deleted from
# SOURCE leaves the bundle too; a kept folder's own step then need not run
# again each time the module relinks.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE OR NOT DESTINATION)
  message(FATAL_ERROR "MirrorBundleResources: SOURCE and DESTINATION are required")
endif()
string(REPLACE "|" ";" _keep "${KEEP}")
if(IS_DIRECTORY "${DESTINATION}")
  file(GLOB _entries LIST_DIRECTORIES true "${DESTINATION}/*" "${DESTINATION}/.*")
  foreach(_entry IN LISTS _entries)
    get_filename_component(_name "${_entry}" NAME)
    if(NOT _name MATCHES "^\\.\\.?$" AND NOT _name IN_LIST _keep)
      file(REMOVE_RECURSE "${_entry}")
    endif()
  endforeach()
endif()
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
