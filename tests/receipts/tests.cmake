zelvarin_add_test(tst_amountinwords receipts/tst_amountinwords.cpp LINK zelvarin_receipts)
zelvarin_add_test(tst_generation receipts/tst_generation.cpp BOTH_ENGINES LINK zelvarin_reports)
zelvarin_add_test(tst_batchwindow receipts/tst_batchwindow.cpp BOTH_ENGINES LINK zelvarin_receipts_ui zelvarin_reports)
# On both engines; the round trips are counted on the server only.
zelvarin_add_test(tst_serverissuing receipts/tst_serverissuing.cpp BOTH_ENGINES LINK zelvarin_receipts)
find_package(PostgreSQL REQUIRED)
target_link_libraries(tst_serverissuing PRIVATE PostgreSQL::PostgreSQL)
