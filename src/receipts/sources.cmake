target_sources(zelvarin_core PRIVATE
  receipts/batchcsv.cpp receipts/batchcsv.h
  receipts/extenso.cpp receipts/extenso.h
  receipts/monthlookback.cpp receipts/monthlookback.h
  receipts/printlistentry.h
  receipts/receiptkind.h
  receipts/receiptgenerator.cpp receipts/receiptgenerator.h
  receipts/servicelist.cpp receipts/servicelist.h
  receipts/taxcalculator.cpp receipts/taxcalculator.h
)
target_sources(zelvarin_widgets PRIVATE
  receipts/ui/tfrmdetalhes.cpp receipts/ui/tfrmdetalhes.h
  receipts/ui/tfrmgerarecibos.cpp receipts/ui/tfrmgerarecibos.h
)
