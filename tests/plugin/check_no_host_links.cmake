# cmake -DNM=<nm> -DMODULE=<glyphreel.so> -P check_no_host_links.cmake
# The module looks the host's avs_* functions up at run time and never links them: an undefined
# avs_* symbol would tie it to one host library, or bind it to whichever program exports the name.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]* avs_[A-Za-z0-9_]*" linked "${listing}")
if(linked)
  message(FATAL_ERROR "${MODULE} links host functions: ${linked}")
endif()
message(STATUS "${MODULE} links none of the host's avs_* functions")
