zelvarin_add_bench(bench_receipts ${CMAKE_CURRENT_LIST_DIR}/bench_receipts.cpp)
