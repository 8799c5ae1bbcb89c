zelvarin_add_bench(bench_report ${CMAKE_CURRENT_LIST_DIR}/bench_report.cpp)
target_link_libraries(bench_report PRIVATE zelvarin_layout)
target_compile_definitions(bench_report PRIVATE ZELVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
