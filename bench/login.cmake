zelvarin_add_bench(bench_login ${CMAKE_CURRENT_LIST_DIR}/bench_login.cpp)
target_link_libraries(bench_login PRIVATE zelvarin_shell)
target_link_libraries(bench_login PRIVATE OpenSSL::Crypto)
