find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
zelvarin_add_bench(bench_web ${CMAKE_CURRENT_LIST_DIR}/bench_web.cpp)
target_link_libraries(bench_web PRIVATE zelvarin_web)
target_compile_definitions(bench_web PRIVATE ZELVARIN_CLI="$<TARGET_FILE:zelvarin-cli>"
                                             ZELVARIN_WEB="$<TARGET_FILE:zelvarin-web>"
                                             ZELVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_web zelvarin-cli zelvarin-web)
