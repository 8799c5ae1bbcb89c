target_sources(zelvarin_core PRIVATE
  receipts/batchcsv.cpp receipts/batchcsv.h
  receipts/batchissue.cpp receipts/batchissue.h
  receipts/batchstore.cpp receipts/batchstore.h
  receipts/amountinwords.cpp receipts/amountinwords.h
  receipts/monthlookback.cpp receipts/monthlookback.h
  receipts/receiptaudit.cpp receipts/receiptaudit.h
  receipts/receiptchecks.cpp receipts/receiptchecks.h
  receipts/printlistentry.h
  receipts/receiptkind.h
  receipts/receiptgenerator.cpp receipts/receiptgenerator.h
  receipts/servicelist.cpp receipts/servicelist.h
  receipts/taxcalculator.cpp receipts/taxcalculator.h
)
target_sources(zelvarin_widgets PRIVATE
  receipts/ui/receiptdetailsdialog.cpp receipts/ui/receiptdetailsdialog.h
  receipts/ui/batchwindow.cpp receipts/ui/batchwindow.h
)
