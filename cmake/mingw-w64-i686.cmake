# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# The posix thread model is named explicitly rather than through the i686-w64-mingw32-g++
# alternative, which a machine may point at either variant. GCC 12's win32 model has no
# std::thread and no std::mutex, which our host and the command need; and every module of one
# process must share one libgcc_s_dw2-1.dll (cmake/windows.cmake), so the plug-in takes the same
# variant. Its cost is one more DLL to ship: libwinpthread-1.dll, imported by that runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(GLYPHREEL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${GLYPHREEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLYPHREEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GLYPHREEL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot only, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${GLYPHREEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib goes into the plug-in itself (libz.a), so the package needs no zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Programs built here run under Wine.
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
