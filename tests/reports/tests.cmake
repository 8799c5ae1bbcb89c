zelvarin_add_test(tst_periodo reports/tst_periodo.cpp GUI)
zelvarin_add_test(tst_transportir reports/tst_transportir.cpp)
