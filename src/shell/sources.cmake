zelvarin_add_module(shell)
target_link_libraries(zelvarin_shell PUBLIC zelvarin_data)
target_sources(zelvarin_shell PRIVATE
  shell/programdatabase.cpp shell/programdatabase.h
  shell/userauth.cpp shell/userauth.h
  shell/userstore.cpp shell/userstore.h
)
# The main window opens every other window.
zelvarin_add_module(shell UI)
target_link_libraries(zelvarin_shell_ui PUBLIC zelvarin_shell zelvarin_registries_ui zelvarin_taxes_ui
                      zelvarin_receipts_ui zelvarin_history_ui zelvarin_reports_ui zelvarin_events_ui zelvarin_import_ui)
target_sources(zelvarin_shell_ui PRIVATE
  shell/ui/userwindow.cpp shell/ui/userwindow.h
  shell/ui/auditwindow.cpp shell/ui/auditwindow.h
  shell/ui/logindialog.cpp shell/ui/logindialog.h
  shell/ui/mainwindow.cpp shell/ui/mainwindow.h
  shell/ui/aboutdialog.cpp shell/ui/aboutdialog.h
  shell/ui/windowclosemessage.cpp shell/ui/windowclosemessage.h
)
# The main window's X while a modal window is open (X11's close request).
find_path(XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_library(XCB_LIBRARY xcb REQUIRED)
target_include_directories(zelvarin_shell_ui PRIVATE ${XCB_INCLUDE_DIR})
target_link_libraries(zelvarin_shell_ui PRIVATE ${XCB_LIBRARY})
