# The install rules (the layout is in cmake/install-layout.cmake) and, on Linux, the Debian
# package. Included by the root CMakeLists.txt after every target exists.
# The plug-in is installed whatever else is built.
# One file, in the AviSynth+ autoload folder; every other place gets a link to it.
install(FILES $<TARGET_FILE:glyphreel_plugin> DESTINATION ${GLYPHREEL_PLUGIN_INSTALL_DIR})
if(NOT WIN32)
  # Set unless the one running the install script names other folders (the tests do).
  install(CODE "set(GLYPHREEL_PLUGIN_INSTALL_DIR \"${GLYPHREEL_PLUGIN_INSTALL_DIR}\")
                if(NOT DEFINED GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR)
                  set(GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR \"${GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR}\")
                endif()")
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-links.cmake)
endif()
# Every document the installed ones refer to is installed beside them.
install(FILES ${CMAKE_SOURCE_DIR}/docs/Glyphreel.txt ${CMAKE_SOURCE_DIR}/docs/VapourSynth.txt
              ${CMAKE_SOURCE_DIR}/docs/glyphreel-command.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
              ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(GLYPHREEL_BUILD_CLI)
  install(TARGETS glyphreel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/examples/glyphreel-colors.txt
                ${CMAKE_SOURCE_DIR}/examples/fixed-8x13-cp437.png
          DESTINATION ${GLYPHREEL_DATA_INSTALL_DIR})
endif()

# The manual page, from the built command's own help, so the two cannot differ; installed
# compressed, as Debian wants it and man reads it anywhere.
if(GLYPHREEL_BUILD_CLI AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  set(glyphreel_manpage ${CMAKE_BINARY_DIR}/man/glyphreel.1)
  add_custom_command(
      OUTPUT ${glyphreel_manpage} ${glyphreel_manpage}.gz
      COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:glyphreel> -DOUT=${glyphreel_manpage}
              -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/make-manpage.cmake
      DEPENDS glyphreel ${CMAKE_CURRENT_LIST_DIR}/make-manpage.cmake
      COMMENT "Making the manual page glyphreel(1) from the command's help"
      VERBATIM)
  add_custom_target(glyphreel_manpage ALL DEPENDS ${glyphreel_manpage})
  install(FILES ${glyphreel_manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(GLYPHREEL_BUILD_CLI AND NOT WIN32)
  message(STATUS "Glyphreel: no manual page: it is made by running the built command, which a "
                 "cross build cannot; a native build makes it")
endif()

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/debian-package.cmake)
endif()
