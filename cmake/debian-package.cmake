# The Debian package, made by `cpack` in a build configured for the system's prefix:
#   cmake -S . -B build/deb -DCMAKE_INSTALL_PREFIX=/usr -DGLYPHREEL_BUILD_TESTS=OFF
#   cmake --build build/deb -j && (cd build/deb && cpack)
# gives build/deb/glyphreel_<version>_<arch>.deb: the command in /usr/bin, the plug-in in
# /usr/lib/<triplet>/avisynth (the system autoload folder of an AviSynth+ built for Debian's
# multiarch libdir, the one `GNUInstallDirs` gives a /usr prefix here), the bundled look in
# /usr/share/glyphreel, the documents and the manual page. Its dependencies are the shared
# libraries the command and the plug-in link, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphreel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Glyphreel developers <glyphreel@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Dwarf Fortress movies (.cmv, .ccmv) as video: command and AviSynth/VapourSynth plug-in")
set(CPACK_PACKAGE_DESCRIPTION
    "Glyphreel draws Dwarf Fortress movie recordings with the game's own font and colours. The
glyphreel command renders them to PNG frames, MP4, MKV, WebM or GIF; the plug-in gives
AviSynth+ (autoloaded from its system plug-in folder) and VapourSynth scripts a source filter
for them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GIFs and --ffmpeg use an ffmpeg program; everything else works without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The command and our host have their install's folders built in: a package from a build for
# another prefix would look in the wrong places.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian-package-check.cmake)
set(CPACK_GLYPHREEL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)

# Debian's machine-readable copyright file (cmake/debian/copyright.in), carrying the licence as
# LICENSE words it. It goes where Debian keeps a package's, so only into a build for /usr, the one
# the package is made from.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE glyphreel_license)
if(NOT glyphreel_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "Glyphreel: LICENSE has no 'Copyright (c) ...' line before its terms")
endif()
set(GLYPHREEL_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" GLYPHREEL_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" GLYPHREEL_LICENSE_TEXT "${GLYPHREEL_LICENSE_TEXT}")
string(REPLACE "\n" "\n " GLYPHREEL_LICENSE_TEXT " ${GLYPHREEL_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright
               @ONLY)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
endif()
