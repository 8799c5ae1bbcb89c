zelvarin_add_test(tst_helpers data/tst_helpers.cpp)
zelvarin_add_test(tst_database data/tst_database.cpp)
zelvarin_add_test(tst_counters data/tst_counters.cpp)
zelvarin_add_test(tst_decimal data/tst_decimal.cpp)
