find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED) # libpq, for the floors
zelvarin_add_bench(bench_server ${CMAKE_CURRENT_LIST_DIR}/bench_server.cpp)
target_link_libraries(bench_server PRIVATE zelvarin_reports)
target_link_libraries(bench_server PRIVATE SQLite::SQLite3 PostgreSQL::PostgreSQL)
target_compile_definitions(bench_server PRIVATE ZELVARIN_CLI="$<TARGET_FILE:zelvarin-cli>"
                                                ZELVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_server zelvarin-cli)
