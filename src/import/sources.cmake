find_package(PkgConfig REQUIRED)
pkg_check_modules(PXLIB REQUIRED IMPORTED_TARGET pxlib)

target_sources(zelvarin_core PRIVATE
  import/importstore.cpp import/importstore.h
  import/legacyimport.cpp import/legacyimport.h
  import/paradoxtable.cpp import/paradoxtable.h
)
target_link_libraries(zelvarin_core PRIVATE PkgConfig::PXLIB)

target_sources(zelvarin_widgets PRIVATE
  import/ui/legacyimportwindow.cpp import/ui/legacyimportwindow.h
)
