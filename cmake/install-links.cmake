# Run by `cmake --install` after the plug-in is installed: the links to it where hosts look
# besides its own folder. CMAKE_INSTALL_PREFIX is the install's (--prefix), DESTDIR is honoured,
# and each link is relative, so a staged or moved tree keeps working.
#   ~/.local/lib/avisynth/glyphreel.so  for a prefix of the user's own (below $HOME) whose plug-in
#                                       folder is not that one: AviSynth+ searches it for the user
#   GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR   a VapourSynth plugins folder, if one was named
set(plugin "${CMAKE_INSTALL_PREFIX}/${GLYPHREEL_PLUGIN_INSTALL_DIR}/glyphreel.so")
if(IS_ABSOLUTE "${GLYPHREEL_PLUGIN_INSTALL_DIR}")
  set(plugin "${GLYPHREEL_PLUGIN_INSTALL_DIR}/glyphreel.so")
endif()
get_filename_component(plugin "${plugin}" ABSOLUTE)

macro(glyphreel_link_plugin folder)
  get_filename_component(link_folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
  if(NOT "${link_folder}/glyphreel.so" STREQUAL "${plugin}")
    file(RELATIVE_PATH target "${link_folder}" "${plugin}")
    set(link "$ENV{DESTDIR}${link_folder}/glyphreel.so")
    message(STATUS "Installing: ${link} -> ${target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${link_folder}")
    # A file there from an earlier install would be a second copy that can differ.
    file(REMOVE "${link}")
    file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
  endif()
endmacro()

set(home "$ENV{HOME}")
if(home AND NOT home STREQUAL "/")
  get_filename_component(home "${home}" ABSOLUTE)
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  string(FIND "${prefix}/" "${home}/" at)
  if(at EQUAL 0)
    glyphreel_link_plugin("${home}/.local/lib/avisynth")
  endif()
endif()
if(GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR)
  glyphreel_link_plugin("${GLYPHREEL_VAPOURSYNTH_PLUGINS_DIR}")
endif()
