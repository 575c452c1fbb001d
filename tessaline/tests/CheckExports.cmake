# Fails unless the library's dynamic symbol table defines exactly the eleven
# functions of the exported interface, under their plain names.
#   cmake -DNM=<nm> -DLIBRARY=<libtessaline.so> -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE _table ERROR_VARIABLE _error RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${_error}")
endif()
set(_expected addListener clear create destroy getDefines getErrorCount getIncludeFiles
  getOriginalDirectory getWarningCount parseFile removeListener)
string(STRIP "${_table}" _table)
string(REPLACE "\n" ";" _lines "${_table}")
set(_names "")
foreach(_line IN LISTS _lines)
  # "<address> T <name>": a defined function in the text section.
  if(NOT _line MATCHES "^[0-9a-f]+ T ([A-Za-z_][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "unexpected entry in the dynamic symbol table: '${_line}'\n${_table}")
  endif()
  list(APPEND _names ${CMAKE_MATCH_1})
endforeach()
list(SORT _names)
if(NOT _names STREQUAL _expected)
  message(FATAL_ERROR "expected exactly ${_expected}, nm lists:\n${_table}")
endif()
message(STATUS "${LIBRARY} exports exactly the eleven functions")
