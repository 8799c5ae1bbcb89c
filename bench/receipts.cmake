find_package(SQLite3 REQUIRED)
zelvarin_add_bench(bench_receipts ${CMAKE_CURRENT_LIST_DIR}/bench_receipts.cpp)
target_link_libraries(bench_receipts PRIVATE zelvarin_receipts)
target_link_libraries(bench_receipts PRIVATE SQLite::SQLite3)
