zelvarin_add_bench(bench_events ${CMAKE_CURRENT_LIST_DIR}/bench_events.cpp)
target_link_libraries(bench_events PRIVATE zelvarin_events)
target_compile_definitions(bench_events PRIVATE ZELVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
