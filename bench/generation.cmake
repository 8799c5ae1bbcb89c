zelvarin_add_bench(bench_generation bench_generation.cpp)
target_link_libraries(bench_generation PRIVATE SQLite::SQLite3)
target_compile_definitions(bench_generation PRIVATE ZELVARIN_CLI="$<TARGET_FILE:zelvarin-cli>")
add_dependencies(bench_generation zelvarin-cli)
