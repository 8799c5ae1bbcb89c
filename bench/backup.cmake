zelvarin_add_bench(bench_backup bench_backup.cpp)
target_link_libraries(bench_backup PRIVATE zelvarin_data)
target_link_libraries(bench_backup PRIVATE SQLite::SQLite3)
