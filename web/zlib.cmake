# zlib for the browser, from Debian's source package (emscripten's own is a port it downloads,
# which a build without the internet cannot have): GLYPHREEL_ZLIB_SOURCE is its unpacked folder,
# which web/build.sh fetches with `apt-get source zlib`. Deflate is in: repair writes a chunk.
set(GLYPHREEL_ZLIB_SOURCE "" CACHE PATH "zlib's unpacked source (apt-get source zlib)")
if(NOT EXISTS "${GLYPHREEL_ZLIB_SOURCE}/inflate.c")
  message(FATAL_ERROR "Glyphreel: the browser build takes zlib from its source: give "
                      "-DGLYPHREEL_ZLIB_SOURCE=DIR, the folder 'apt-get source zlib' unpacks")
endif()
set(zlib_files adler32.c crc32.c deflate.c inffast.c inflate.c inftrees.c trees.c zutil.c)
list(TRANSFORM zlib_files PREPEND ${GLYPHREEL_ZLIB_SOURCE}/)
add_library(glyphreel_zlib STATIC ${zlib_files})
# zlib's own code is not ours to hold to our warnings.
target_compile_options(glyphreel_zlib PRIVATE -w)
target_compile_definitions(glyphreel_zlib PRIVATE HAVE_UNISTD_H)
target_include_directories(glyphreel_zlib SYSTEM PUBLIC ${GLYPHREEL_ZLIB_SOURCE})
# With SIMD, the Adler-32 sums that check every inflated chunk are ours, 16 bytes a step
# (zlib_adler32_simd.c), finishing with zlib's own, renamed: the combining functions stay zlib's.
if(GLYPHREEL_WASM_SIMD)
  set_source_files_properties(${GLYPHREEL_ZLIB_SOURCE}/adler32.c PROPERTIES COMPILE_DEFINITIONS
      "adler32=zlib_scalar_adler32;adler32_z=zlib_scalar_adler32_z")
  add_library(glyphreel_zlib_adler32 OBJECT ${CMAKE_SOURCE_DIR}/web/zlib_adler32_simd.c)
  target_include_directories(glyphreel_zlib_adler32 SYSTEM PRIVATE ${GLYPHREEL_ZLIB_SOURCE})
  target_sources(glyphreel_zlib PRIVATE $<TARGET_OBJECTS:glyphreel_zlib_adler32>)
endif()
add_library(ZLIB::ZLIB ALIAS glyphreel_zlib)
