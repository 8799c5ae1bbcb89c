find_package(SQLite3 REQUIRED)
zelvarin_add_bench(bench_streaming ${CMAKE_CURRENT_LIST_DIR}/bench_streaming.cpp)
target_link_libraries(bench_streaming PRIVATE zelvarin_layout_ui zelvarin_reports SQLite::SQLite3 Qt6::Test)
target_compile_definitions(bench_streaming PRIVATE ZELVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
