zelvarin_add_module(history)
target_link_libraries(zelvarin_history PUBLIC zelvarin_receipts)
target_sources(zelvarin_history PRIVATE
  history/receiptlist.cpp history/receiptlist.h
  history/receiptlistprintouts.cpp history/receiptlistprintouts.h
)
zelvarin_add_module(history UI)
target_link_libraries(zelvarin_history_ui PUBLIC zelvarin_history zelvarin_layout_ui)
target_sources(zelvarin_history_ui PRIVATE
  history/ui/receiptlistwindow.cpp history/ui/receiptlistwindow.h
  history/ui/historywindows.cpp history/ui/historywindows.h
)
