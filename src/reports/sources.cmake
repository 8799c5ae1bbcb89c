zelvarin_add_module(reports)
target_link_libraries(zelvarin_reports PUBLIC zelvarin_history)
target_sources(zelvarin_reports PRIVATE
  reports/incomestatement.cpp reports/incomestatement.h
  reports/payingsourcestore.cpp reports/payingsourcestore.h
  reports/reportcatalogue.cpp reports/reportcatalogue.h
  reports/reportcsv.cpp reports/reportcsv.h
  reports/reportviews.cpp reports/reportviews.h
  reports/reportstore.cpp reports/reportstore.h
  reports/transportir.h
)
zelvarin_add_module(reports UI)
target_link_libraries(zelvarin_reports_ui PUBLIC zelvarin_reports zelvarin_layout_ui)
target_sources(zelvarin_reports_ui PRIVATE
  reports/ui/incomestatementwindow.cpp reports/ui/incomestatementwindow.h
  reports/ui/payingsourcesdialog.cpp reports/ui/payingsourcesdialog.h
  reports/ui/perioddialog.cpp reports/ui/perioddialog.h
)
