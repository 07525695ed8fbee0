# Read by cpack before it packages: a Debian package installs into /usr only.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_GLYPHREEL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Glyphreel: the Debian package is made from a build configured with "
                      "-DCMAKE_INSTALL_PREFIX=/usr (this one has ${CPACK_GLYPHREEL_PREFIX})")
endif()
