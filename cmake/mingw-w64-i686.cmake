# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# The posix thread model: GCC 12's win32 model has no std::thread and no std::mutex, which our
# host and the command need; and a module with the 2.5 entry shares one libgcc_s_dw2-1.dll with
# its host (cmake/windows.cmake), so the plug-in takes the same variant. Its cost there is one more
# DLL to ship: libwinpthread-1.dll, imported by that runtime.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(GLYPHREEL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
