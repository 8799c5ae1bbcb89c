include(${PROJECT_SOURCE_DIR}/tests/import/paradoxfixture.cmake)
zelvarin_add_bench(bench_import bench_import.cpp)
target_link_libraries(bench_import PRIVATE zelvarin_legacyfixture SQLite::SQLite3 OpenSSL::Crypto)
target_compile_definitions(bench_import PRIVATE ZELVARIN_SCHEMA="${PROJECT_SOURCE_DIR}/src/data/schema.sql")
