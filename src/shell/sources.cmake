target_sources(zelvarin_core PRIVATE
  shell/programdatabase.cpp shell/programdatabase.h
  shell/userauth.cpp shell/userauth.h
  shell/userstore.cpp shell/userstore.h
)
target_sources(zelvarin_widgets PRIVATE
  shell/ui/userwindow.cpp shell/ui/userwindow.h
  shell/ui/auditwindow.cpp shell/ui/auditwindow.h
  shell/ui/logindialog.cpp shell/ui/logindialog.h
  shell/ui/mainwindow.cpp shell/ui/mainwindow.h
  shell/ui/aboutdialog.cpp shell/ui/aboutdialog.h
  shell/ui/application.cpp shell/ui/application.h
  shell/ui/windowclosemessage.cpp shell/ui/windowclosemessage.h
)
# The main window's X while a modal window is open (X11's close request).
find_path(XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_library(XCB_LIBRARY xcb REQUIRED)
target_include_directories(zelvarin_widgets PRIVATE ${XCB_INCLUDE_DIR})
target_link_libraries(zelvarin_widgets PRIVATE ${XCB_LIBRARY})
