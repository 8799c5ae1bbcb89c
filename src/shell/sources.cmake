target_sources(zelvarin_core PRIVATE
  shell/programdatabase.cpp shell/programdatabase.h
  shell/userauth.cpp shell/userauth.h
)
target_sources(zelvarin_widgets PRIVATE
  shell/ui/tfrmcaduser.cpp shell/ui/tfrmcaduser.h
  shell/ui/tfrmlog.cpp shell/ui/tfrmlog.h
  shell/ui/tfrmprincipal.cpp shell/ui/tfrmprincipal.h
  shell/ui/tfrmsobre.cpp shell/ui/tfrmsobre.h
  shell/ui/application.cpp shell/ui/application.h
)
