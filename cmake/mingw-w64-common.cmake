# What both MinGW-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR and
# GLYPHREEL_MINGW_TRIPLE first. The posix thread model is named explicitly rather than through
# the <triple>-g++ alternative, which a machine may point at either variant.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${GLYPHREEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLYPHREEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GLYPHREEL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot only, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${GLYPHREEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib goes into the plug-in itself (libz.a), so no package needs zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Programs built here run under Wine; Debian's wine command picks the 32- or 64-bit loader.
find_program(GLYPHREEL_WINE wine)
if(GLYPHREEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHREEL_WINE})
endif()

# stb is headers only and builds for Windows as it is, but Debian keeps it under /usr/include,
# whose other headers are Linux's. A folder that holds nothing but a link to stb/ lets
# find_path(... stb/stb_image.h) succeed without putting the Linux headers on the include path.
set(GLYPHREEL_STB_STAGE ${CMAKE_BINARY_DIR}/mingw-stb)
if(EXISTS /usr/include/stb/stb_image.h AND NOT EXISTS ${GLYPHREEL_STB_STAGE}/include/stb)
  file(MAKE_DIRECTORY ${GLYPHREEL_STB_STAGE}/include)
  file(CREATE_LINK /usr/include/stb ${GLYPHREEL_STB_STAGE}/include/stb SYMBOLIC)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${GLYPHREEL_STB_STAGE})
