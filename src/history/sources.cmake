target_sources(zelvarin_core PRIVATE
  history/receiptlist.cpp history/receiptlist.h
  history/receiptliststore.cpp history/receiptliststore.h
)
target_sources(zelvarin_widgets PRIVATE
  history/ui/receiptlistwindow.cpp history/ui/receiptlistwindow.h
  history/ui/historywindows.cpp history/ui/historywindows.h
)
