# cmake -DNM=<nm> -DMODULE=<glyphreel.so> "-DEXPECTED=<name;name>" -P check_exports.cmake
# The module must define exactly the dynamic symbols of its entry points, one per face built in:
# anything else exported could bind to, or be bound by, the host's own copies of the same
# classes.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${errors}")
endif()
string(STRIP "${listing}" listing)
string(REGEX REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports [${names}]; expected only [${expected}]:\n${listing}")
endif()
message(STATUS "${MODULE} exports only [${expected}]")
