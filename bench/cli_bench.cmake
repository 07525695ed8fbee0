# The glyphreel command's benchmark (cli_bench.cpp): included from bench/CMakeLists.txt; the
# benchmarks are built with the command and the tests' movie writer.
add_executable(glyphreel_cli_bench ${CMAKE_CURRENT_LIST_DIR}/cli_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ratio_rounds.h
    ${CMAKE_CURRENT_LIST_DIR}/gameplay_bench.h ${CMAKE_CURRENT_LIST_DIR}/gameplay_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stb_image_impl.cpp)
target_link_libraries(glyphreel_cli_bench PRIVATE glyphreel_gameplay_movie glyphreel_cli_encoding
    glyphreel_image
    benchmark::benchmark)
# stb's own code is not ours to keep warning-free.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/stb_image_impl.cpp PROPERTIES
    COMPILE_OPTIONS "-w")
target_compile_definitions(glyphreel_cli_bench PRIVATE
    GLYPHREEL_COMMAND="$<TARGET_FILE:glyphreel>"
    GLYPHREEL_EXAMPLES="${CMAKE_SOURCE_DIR}/examples")
add_dependencies(glyphreel_cli_bench glyphreel glyphreel_plugin)
