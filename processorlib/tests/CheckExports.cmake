# Fails unless the library's dynamic symbol table defines exactly one symbol,
# GetProcessorFactory, as a function.
#   cmake -DNM=<nm> -DLIBRARY=<liborvellaProcessor.so> -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE _table ERROR_VARIABLE _error RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${_error}")
endif()
string(STRIP "${_table}" _table)
string(REPLACE "\n" ";" _lines "${_table}")
set(_expected "GetProcessorFactory")
list(LENGTH _lines _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "expected only ${_expected} to be defined, nm lists ${_count}:\n${_table}")
endif()
# "<address> T GetProcessorFactory": a defined function in the text section.
if(NOT _table MATCHES "^[0-9a-f]+ T ${_expected}$")
  message(FATAL_ERROR "expected the function ${_expected}, nm lists:\n${_table}")
endif()
message(STATUS "${LIBRARY} exports ${_expected} alone")
