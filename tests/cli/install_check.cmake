# Installs the build into a fresh prefix, then runs the installed command as a user would: it
# must find the installed plug-in, and render with the palette and tileset installed beside it.
# Then the plug-in's places for the hosts: one file in the AviSynth+ autoload folder, links
# elsewhere (a user's own prefix, a VapourSynth plugins folder).
#   cmake -DBUILD=... -DPREFIX=... -DMOVIE=... -DLIBDIR=... -P install_check.cmake

file(REMOVE_RECURSE "${PREFIX}")
# A home of its own, so that no install here touches the real user's folders.
set(home "${PREFIX}-home")
file(REMOVE_RECURSE "${home}")
set(ENV{HOME} "${home}")

function(install_into prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${prefix} ${ARGN}
                          -P "${BUILD}/cmake_install.cmake"
                  RESULT_VARIABLE installed OUTPUT_QUIET)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "installing into ${prefix} failed: ${installed}")
  endif()
endfunction()

# Every glyphreel.so below ROOT, as "path" or "path -> target" for links.
function(plugin_places root out)
  file(GLOB_RECURSE found LIST_DIRECTORIES false FOLLOW_SYMLINKS false "${root}/*glyphreel.so")
  set(places "")
  foreach(f IN LISTS found)
    file(RELATIVE_PATH name "${root}" "${f}")
    if(IS_SYMLINK "${f}")
      file(READ_SYMLINK "${f}" target)
      file(REAL_PATH "${f}" real)
      if(NOT EXISTS "${real}")
        message(FATAL_ERROR "${f} links to nothing (${target})")
      endif()
      list(APPEND places "${name} -> ${target}")
    else()
      list(APPEND places "${name}")
    endif()
  endforeach()
  list(SORT places)
  set(${out} "${places}" PARENT_SCOPE)
endfunction()

function(expect_places root)
  plugin_places("${root}" places)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT places STREQUAL "${expected}")
    message(FATAL_ERROR "plug-in places below ${root}:\n  ${places}\nexpected:\n  ${ARGN}")
  endif()
endfunction()

install_into("${PREFIX}")
expect_places("${PREFIX}" "${LIBDIR}/avisynth/glyphreel.so")
if(EXISTS "${home}")
  message(FATAL_ERROR "an install outside the home wrote into it")
endif()

set(command "${PREFIX}/bin/glyphreel")
execute_process(COMMAND "${command}" --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^glyphreel [0-9]+\\.[0-9]+\\.[0-9]+\n")
  message(FATAL_ERROR "glyphreel --version: ${status}: ${out}")
endif()
string(REGEX MATCH "plug-in ([^\n]*)" found "${out}")
set(plugin "${CMAKE_MATCH_1}")
if(NOT plugin STREQUAL "${PREFIX}/${LIBDIR}/avisynth/glyphreel.so")
  message(FATAL_ERROR "the installed command does not find the installed plug-in: ${out}")
endif()

# The documents, each one an installed document refers to, and the manual page.
foreach(installed share/doc/Glyphreel/Glyphreel.txt share/doc/Glyphreel/VapourSynth.txt
        share/doc/Glyphreel/glyphreel-command.md share/doc/Glyphreel/CHANGELOG.md
        share/doc/Glyphreel/LICENSE share/man/man1/glyphreel.1.gz)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "the install has no ${installed}")
  endif()
endforeach()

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

# The user's own ~/.local: the file itself is in ~/.local/lib/avisynth when the libdir is lib,
# else it is linked there. Another prefix in the home: linked there. A VapourSynth plugins
# folder named (relative: to the prefix): linked there. A copy an earlier install left in a
# link's place becomes the link.
install_into("${home}/.local")
if(LIBDIR STREQUAL "lib")
  expect_places("${home}" ".local/lib/avisynth/glyphreel.so")
else()
  file(RELATIVE_PATH up "/lib/avisynth" "/${LIBDIR}/avisynth/glyphreel.so")
  expect_places("${home}" ".local/${LIBDIR}/avisynth/glyphreel.so"
                ".local/lib/avisynth/glyphreel.so -> ${up}")
endif()
execute_process(COMMAND "${home}/.local/bin/glyphreel" --version OUTPUT_VARIABLE out)
if(NOT out MATCHES "plug-in ${home}/.local/${LIBDIR}/avisynth/glyphreel.so\n")
  message(FATAL_ERROR "the command in ~/.local does not find its plug-in: ${out}")
endif()
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}/.local/lib/avisynth")
file(WRITE "${home}/.local/lib/avisynth/glyphreel.so" "an old copy")
install_into("${home}/opt" -DGLYPHREEL_VAPOURSYNTH_PLUGINS_DIR=vs/plugins)
expect_places("${home}" ".local/lib/avisynth/glyphreel.so -> ../../../opt/${LIBDIR}/avisynth/glyphreel.so"
              "opt/${LIBDIR}/avisynth/glyphreel.so"
              "opt/vs/plugins/glyphreel.so -> ../../${LIBDIR}/avisynth/glyphreel.so")
file(REMOVE_RECURSE "${PREFIX}" "${home}")
