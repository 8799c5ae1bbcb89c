target_sources(zelvarin_core PRIVATE
  reports/incomestatement.cpp reports/incomestatement.h
  reports/payingsourcestore.cpp reports/payingsourcestore.h
  reports/reportcsv.cpp reports/reportcsv.h
  reports/reportviews.cpp reports/reportviews.h
  reports/reportstore.cpp reports/reportstore.h
  reports/transportir.h
)
target_sources(zelvarin_widgets PRIVATE
  reports/ui/incomestatementwindow.cpp reports/ui/incomestatementwindow.h
  reports/ui/payingsourcesdialog.cpp reports/ui/payingsourcesdialog.h
  reports/ui/perioddialog.cpp reports/ui/perioddialog.h
)
