zelvarin_add_test(tst_cli cli/tst_cli.cpp BOTH_ENGINES LINK zelvarin_history)
add_dependencies(tst_cli zelvarin-cli)
