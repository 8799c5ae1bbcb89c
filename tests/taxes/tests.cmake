zelvarin_add_test(tst_taxwindows taxes/tst_taxwindows.cpp GUI BOTH_ENGINES)
