# Where `cmake --install` puts things (relative to the prefix), decided before the targets, since
# the command and our host are built to look there:
#   bin/                          the command
#   <libdir>/avisynth/            the plug-in, where AviSynth+ on Linux autoloads plug-ins from
#                                 (its system folder is <its libdir>/avisynth); on Windows beside
#                                 the command, where a DLL is found
#   share/glyphreel/              the bundled palette and tileset
#   share/doc/Glyphreel/          the documents and the licence
#   share/man/man1/glyphreel.1.gz the manual page, made from the command's own help
# The command finds the plug-in and the bundled files by their paths relative to its own folder,
# so an installed tree can be moved as a whole. A user's own prefix (below $HOME) also gets a link
# in ~/.local/lib/avisynth when its plug-in folder is not that one, and
# GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR a link in a VapourSynth plugins folder (cmake/install.cmake).
include(GNUInstallDirs)
if(WIN32)
  set(GLYPHREEL_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(GLYPHREEL_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/avisynth)
endif()
set(GLYPHREEL_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/glyphreel)
# Our host's system autoload folder, as AviSynth+ built with this prefix would have it.
set(GLYPHREEL_AVISYNTH_SYSTEM_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/avisynth)
set(GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR "" CACHE PATH
    "A VapourSynth plugins folder (relative: to the prefix) where the install links the plug-in")

file(RELATIVE_PATH GLYPHREEL_PLUGIN_FROM_COMMAND "/${CMAKE_INSTALL_BINDIR}"
     "/${GLYPHREEL_PLUGIN_INSTALL_DIR}")
file(RELATIVE_PATH GLYPHREEL_DATA_FROM_COMMAND "/${CMAKE_INSTALL_BINDIR}"
     "/${GLYPHREEL_DATA_INSTALL_DIR}")
