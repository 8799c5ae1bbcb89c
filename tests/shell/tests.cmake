zelvarin_add_test(tst_shell shell/tst_shell.cpp GUI BOTH_ENGINES)
