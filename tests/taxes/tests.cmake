# The calculator and the rule sets, through the receipts' own computation of
# a payment (its month looked back on, the amount in words checked).
zelvarin_add_test(tst_taxcalculator taxes/tst_taxcalculator.cpp BOTH_ENGINES LINK zelvarin_receipts)
zelvarin_add_test(tst_taxrules taxes/tst_taxrules.cpp BOTH_ENGINES LINK zelvarin_receipts)
zelvarin_add_test(tst_taxwindows taxes/tst_taxwindows.cpp BOTH_ENGINES LINK zelvarin_receipts zelvarin_taxes_ui)
# Months of receipts worked by hand from the law's text, issued end to end.
zelvarin_add_test(tst_lawcases taxes/tst_lawcases.cpp BOTH_ENGINES LINK zelvarin_reports)
