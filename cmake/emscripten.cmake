# The browser's WebAssembly from the same source lists as the native libraries, with Debian's
# emscripten (web/build.sh configures two trees with this file, one with WebAssembly SIMD):
#   cmake -S . -B build/web-build/simd -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DGLYPHREEL_ZLIB_SOURCE=DIR -DGLYPHREEL_WEB_OUT=build/web -DGLYPHREEL_WASM_SIMD=ON
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's optimizer runs under node and needs Debian's acorn, which a node not installed by
# Debian does not find by itself: every compile and link is given it.
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
