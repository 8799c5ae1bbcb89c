find_package(PkgConfig REQUIRED)
pkg_check_modules(XMLSEC REQUIRED IMPORTED_TARGET xmlsec1-openssl libxml-2.0)

zelvarin_add_module(events)
target_link_libraries(zelvarin_events PUBLIC zelvarin_reports PRIVATE OpenSSL::Crypto)
target_sources(zelvarin_events PRIVATE
  events/bankcalendar.cpp events/bankcalendar.h
  events/eventerror.h
  events/eventrules.cpp events/eventrules.h
  events/eventsettings.cpp events/eventsettings.h
  events/eventsettingsstore.cpp events/eventsettingsstore.h
  events/eventstore.cpp events/eventstore.h
  events/eventxml.cpp events/eventxml.h
  events/monthevents.cpp events/monthevents.h
  events/monthexport.cpp events/monthexport.h
  events/monthpayments.cpp events/monthpayments.h
  events/monthsummary.cpp events/monthsummary.h
  events/signedxml.cpp events/signedxml.h
)
target_link_libraries(zelvarin_events PRIVATE PkgConfig::XMLSEC)

zelvarin_add_module(events UI)
target_link_libraries(zelvarin_events_ui PUBLIC zelvarin_events zelvarin_layout_ui)
target_sources(zelvarin_events_ui PRIVATE
  events/ui/eventsettingswindow.cpp events/ui/eventsettingswindow.h
  events/ui/montheventsdialog.cpp events/ui/montheventsdialog.h
)
