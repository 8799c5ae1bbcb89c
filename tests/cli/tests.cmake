zelvarin_add_test(tst_cli cli/tst_cli.cpp BOTH_ENGINES)
target_link_libraries(tst_cli PRIVATE zelvarin_core)
add_dependencies(tst_cli zelvarin-cli)
