find_package(SQLite3 REQUIRED)
zelvarin_add_bench(bench_history bench_history.cpp)
target_link_libraries(bench_history PRIVATE zelvarin_reports)
target_link_libraries(bench_history PRIVATE SQLite::SQLite3)
