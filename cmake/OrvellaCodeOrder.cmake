# Code order of the deliverables.
#
# A host maps a library's code in by the page, and the kernel maps in the
# pages around each one it faults in as well (64 KB), so functions that run
# scattered among ones that never run keep nearly all of the code resident.
# Placed side by side, the functions that run take only the pages they fill.
#
# Outside the sanitizer trees every function is compiled into a section of
# its own (-ffunction-sections; the code inside each function is the same),
# our compilation of the JUCE modules included, so the linker can place each
# one on its own.
#
# orvella_code_order(<target> <file>)
#   Links <target> with lld and places the functions named in <file> (symbol
#   names, one a line, busiest first; written by tools/record_code_order.sh
#   from profiled runs of the plug-in) first in its code, in that order.
#   Names the link does not find are skipped without a word, so a list that
#   no longer matches the code costs pages, never the build. GCC's groups of
#   start-up code and of code it expects to run rarely stay separate from the
#   rest (-z keep-text-section-prefix). Its relative relocations are packed
#   where the tree's tools allow (cmake/OrvellaPackedRelocations.cmake): a
#   plug-in's table of them shrinks from megabytes to kilobytes that the
#   loader reads at every load. Without lld, or in a sanitizer tree, the
#   target links as before (a sanitizer tree packs every link).

include(${CMAKE_CURRENT_LIST_DIR}/OrvellaPackedRelocations.cmake)
set(ORVELLA_CODE_ORDER OFF)
if(NOT (ORVELLA_SANITIZE OR ORVELLA_TSAN))
  add_compile_options(-ffunction-sections)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ORVELLA_HAS_LLD)
  if(ORVELLA_HAS_LLD)
    set(ORVELLA_CODE_ORDER ON)
  endif()
endif()

function(orvella_code_order target file)
  if(NOT ORVELLA_CODE_ORDER)
    return()
  endif()
  get_filename_component(_file "${file}" ABSOLUTE)
  target_link_options(${target} PRIVATE
    -fuse-ld=lld
    "LINKER:--symbol-ordering-file=${_file}"
    "LINKER:--no-warn-symbol-ordering"
    "LINKER:-z,keep-text-section-prefix")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_file}")
  orvella_pack_target_relocations(${target})
endfunction()
