zelvarin_add_module(receipts)
target_link_libraries(zelvarin_receipts PUBLIC zelvarin_taxes zelvarin_layout)
target_sources(zelvarin_receipts PRIVATE
  receipts/batchcsv.cpp receipts/batchcsv.h
  receipts/batchissue.cpp receipts/batchissue.h
  receipts/batchstore.cpp receipts/batchstore.h
  receipts/amountinwords.cpp receipts/amountinwords.h
  receipts/receiptaudit.cpp receipts/receiptaudit.h
  receipts/receiptchecks.cpp receipts/receiptchecks.h
  receipts/receiptgenerator.cpp receipts/receiptgenerator.h
  receipts/receiptprintouts.cpp receipts/receiptprintouts.h
  receipts/receiptstore.cpp receipts/receiptstore.h
  receipts/typedreceipt.cpp receipts/typedreceipt.h
)
zelvarin_add_module(receipts UI)
target_link_libraries(zelvarin_receipts_ui PUBLIC zelvarin_receipts zelvarin_layout_ui)
target_sources(zelvarin_receipts_ui PRIVATE
  receipts/ui/receiptdetailsdialog.cpp receipts/ui/receiptdetailsdialog.h
  receipts/ui/batchwindow.cpp receipts/ui/batchwindow.h
  receipts/ui/waitingreceiptsdialog.cpp receipts/ui/waitingreceiptsdialog.h
)
