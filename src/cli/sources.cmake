# zelvarin-cli: the commands in a library of their own, main() beside it.
zelvarin_add_module(cli)
target_link_libraries(zelvarin_cli PUBLIC zelvarin_events zelvarin_import)
target_sources(zelvarin_cli PRIVATE
  cli/auditcommand.cpp cli/auditcommand.h
  cli/backupcommand.cpp cli/backupcommand.h
  cli/clidatabase.cpp cli/clidatabase.h
  cli/commands.cpp cli/commands.h
  cli/copycommand.cpp cli/copycommand.h
  cli/eventscommand.cpp cli/eventscommand.h
  cli/importcommand.cpp cli/importcommand.h
  cli/issuecommand.cpp cli/issuecommand.h
  cli/options.h
  cli/reportcommand.cpp cli/reportcommand.h
)
qt_add_executable(zelvarin-cli cli/main.cpp)
target_link_libraries(zelvarin-cli PRIVATE zelvarin_cli)
