# Installs the build into a fresh prefix, then runs the installed command as a user would: it
# must find the installed plug-in, and render with the palette and tileset installed beside it.
#   cmake -DBUILD=... -DPREFIX=... -DMOVIE=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(command "${PREFIX}/bin/glyphreel")
execute_process(COMMAND "${command}" --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^glyphreel [0-9]+\\.[0-9]+\\.[0-9]+\n")
  message(FATAL_ERROR "glyphreel --version: ${status}: ${out}")
endif()
string(REGEX MATCH "plug-in ([^\n]*)" found "${out}")
set(plugin "${CMAKE_MATCH_1}")
if(NOT plugin MATCHES "^${PREFIX}/.*/glyphreel/glyphreel\\.so$" OR NOT EXISTS "${plugin}")
  message(FATAL_ERROR "the installed command does not find the installed plug-in: ${out}")
endif()

set(share "${PREFIX}/share/glyphreel")
execute_process(COMMAND "${command}" render "${MOVIE}" --tileset "${share}/fixed-8x13-cp437.png"
                        --colors "${share}/glyphreel-colors.txt" --frames 0 --framemd5
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nframe 0 [0-9a-f]+\n")
  message(FATAL_ERROR "the installed command does not render: ${status}: ${err}")
endif()

# An older game folder, without colors.txt: the hint names the installed palette.
set(game "${PREFIX}/old-game")
file(MAKE_DIRECTORY "${game}/data/init" "${game}/data/art")
file(WRITE "${game}/data/init/init.txt" "[FULLFONT:font.png]\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${share}/fixed-8x13-cp437.png"
                        "${game}/data/art/font.png")
execute_process(COMMAND "${command}" render "${MOVIE}" --dfdir "${game}" --framemd5
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
string(FIND "${err}" "such as ${share}/glyphreel-colors.txt" named)
if(status EQUAL 0 OR named EQUAL -1)
  message(FATAL_ERROR "the installed command does not name its palette: ${status}: ${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
