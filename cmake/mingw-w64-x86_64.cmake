# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix thread model for std::thread and std::mutex, as in the 32-bit build. A 64-bit module
# speaks only the C interface, so it shares nothing of the GCC runtime with its host:
# cmake/windows.cmake links that runtime in statically and the package needs no runtime DLL.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(GLYPHREEL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
