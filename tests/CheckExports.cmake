# Fails unless the shared library LIBRARY defines exactly the dynamic symbols
# EXPECTED (a sorted list).
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
    set(name "${CMAKE_MATCH_1}")
    # Version nodes and linker-made markers are not symbols of the code.
    if(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
      list(APPEND found "${name}")
    endif()
  endif()
endforeach()
list(SORT found)
if(NOT "${found}" STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "exported: ${found}\nexpected: ${EXPECTED}")
endif()
message(STATUS "exports: ${found}")
