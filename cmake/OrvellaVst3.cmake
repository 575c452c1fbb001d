# VST3 bundles in the Linux layout.
#
# orvella_add_vst3_bundle(<target> BUNDLE_NAME <Name> SOURCES <src...> LIBS <libs...>
#                         [RESOURCES_DIR <dir>] [EXTRA_LIBRARIES <targets...>]
#                         [RESOURCE_FILES <source:relative-path>...]
#                         [GENERATED_RESOURCES <folder>...])
#
# Builds the module <Name>.so into
#   ${CMAKE_BINARY_DIR}/bundles/<Name>.vst3/Contents/x86_64-linux/
# and, whenever the module, one of them or a resource file changes (target
# <target>_contents, part of the default build):
#   - copies the file of each EXTRA_LIBRARIES target (for example the processor
#     library) next to the module, so that it is found beside it at run time;
#   - copies there too the shared libraries those binaries need that a desktop
#     does not have (cmake/CopyBundledLibraries.cmake); the binaries look for
#     libraries in their own folder first;
#   - mirrors RESOURCES_DIR into <Name>.vst3/Contents/Resources/, then copies
#     each RESOURCE_FILES source to its path relative to that folder (content
#     installed from system packages, such as fonts).
# The GENERATED_RESOURCES folders of Contents/Resources belong to steps of
# their own (the factory bank and samples): the mirror leaves them as they
# are, so a relinked module or a changed resource never empties them.
# A version script exports only the entry points a host looks up
# (ModuleEntry, ModuleExit, GetPluginFactory, VSTPluginMain); every other
# symbol, the statically linked libraries' included, stays local, so the
# module's copies of shared code never collide with the host's.
#
# The bundle folder is available afterwards as the target property
# ORVELLA_BUNDLE_DIR, and the module file as $<TARGET_FILE:<target>>.

function(orvella_add_vst3_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE_NAME;RESOURCES_DIR" "SOURCES;LIBS;EXTRA_LIBRARIES;RESOURCE_FILES;GENERATED_RESOURCES" ${ARGN})
  if(NOT ARG_BUNDLE_NAME)
    message(FATAL_ERROR "orvella_add_vst3_bundle(${target}): BUNDLE_NAME is required")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "orvella_add_vst3_bundle(${target}): SOURCES is required")
  endif()

  set(_exports_map "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/OrvellaVst3Exports.map")
  set(_bundle_dir "${CMAKE_BINARY_DIR}/bundles/${ARG_BUNDLE_NAME}.vst3")
  set(_binary_dir "${_bundle_dir}/Contents/x86_64-linux")

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME "${ARG_BUNDLE_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${_binary_dir}"
    POSITION_INDEPENDENT_CODE ON
    LINK_DEPENDS "${_exports_map}"
    ORVELLA_BUNDLE_DIR "${_bundle_dir}")
  if(ARG_LIBS)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  endif()
  # The entry points usually live in static libraries (the platform layer,
  # the wrapper): asking for them pulls their objects into the module.
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${_exports_map}"
    "LINKER:--undefined=ModuleEntry"
    "LINKER:--undefined=ModuleExit"
    "LINKER:--undefined=GetPluginFactory"
    "LINKER:--no-undefined")
  # The handlers the module registers at exit (the statically linked OpenSSL's
  # among them) stay tied to it under ThreadSanitizer too.
  orvella_bind_exit_handlers_to_module(${target})
  orvella_warnings(${target})
  orvella_find_libraries_beside(${target})

  # The bundle's contents: the libraries installed beside the module and the
  # mirrored resources. A step of its own, so a changed resource file or
  # processor library reaches the bundle even when the module does not relink.
  set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_contents.stamp")
  set(_commands "")
  set(_depends "")
  set(_byproducts "")
  set(_binaries "$<TARGET_FILE:${target}>")
  foreach(_extra IN LISTS ARG_EXTRA_LIBRARIES)
    list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${_extra}>" "${_binary_dir}/")
    list(APPEND _depends ${_extra})
    string(APPEND _binaries "|${_binary_dir}/$<TARGET_FILE_NAME:${_extra}>")
  endforeach()
  find_program(ORVELLA_LDD ldd REQUIRED)
  list(APPEND _commands COMMAND ${CMAKE_COMMAND} -DLDD=${ORVELLA_LDD} "-DDESTINATION=${_binary_dir}"
    "-DBINARIES=${_binaries}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CopyBundledLibraries.cmake")
  if(ARG_RESOURCES_DIR)
    get_filename_component(_resources "${ARG_RESOURCES_DIR}" ABSOLUTE)
    file(GLOB_RECURSE _resource_files CONFIGURE_DEPENDS "${_resources}/*")
    list(APPEND _depends ${_resource_files})
    foreach(_generated IN LISTS ARG_GENERATED_RESOURCES)
      if(EXISTS "${_resources}/${_generated}")
        message(FATAL_ERROR "orvella_add_vst3_bundle(${target}): ${_generated} is both a resource and generated")
      endif()
    endforeach()
    list(JOIN ARG_GENERATED_RESOURCES "|" _keep)
    list(APPEND _commands
      COMMAND ${CMAKE_COMMAND} "-DSOURCE=${_resources}" "-DDESTINATION=${_bundle_dir}/Contents/Resources"
        "-DKEEP=${_keep}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MirrorBundleResources.cmake")
    list(APPEND _depends "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MirrorBundleResources.cmake")
    # The mirrored files keep their sources' times: a step that reads one of
    # them from the bundle depends on that file and runs after the mirror,
    # but not again each time the module relinks.
    set(_resource_list "")
    foreach(_file IN LISTS _resource_files)
      file(RELATIVE_PATH _relative "${_resources}" "${_file}")
      list(APPEND _byproducts "${_bundle_dir}/Contents/Resources/${_relative}")
      string(APPEND _resource_list "${_relative}\n")
    endforeach()
    # A resource removed from the source, or added with an older time than
    # the bundle's, changes no input the step has: the list of the resources,
    # written again only when it changes, is one, so the mirror runs then too.
    set(_list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.list")
    file(CONFIGURE OUTPUT "${_list_file}" CONTENT "@_resource_list@" @ONLY)
    list(APPEND _depends "${_list_file}")
  endif()
  foreach(_file IN LISTS ARG_RESOURCE_FILES)
    string(REPLACE ":" ";" _pair "${_file}")
    list(GET _pair 0 _source)
    list(GET _pair 1 _relative)
    get_filename_component(_folder "${_bundle_dir}/Contents/Resources/${_relative}" DIRECTORY)
    list(APPEND _depends "${_source}")
    list(APPEND _commands
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_folder}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_source}" "${_bundle_dir}/Contents/Resources/${_relative}")
  endforeach()
  add_custom_command(OUTPUT "${_stamp}"
    BYPRODUCTS ${_byproducts}
    ${_commands}
    COMMAND ${CMAKE_COMMAND} -E touch "${_stamp}"
    DEPENDS ${target} ${_depends}
    VERBATIM)
  add_custom_target(${target}_contents ALL DEPENDS "${_stamp}")
endfunction()
