find_package(PkgConfig REQUIRED)
pkg_check_modules(PXLIB REQUIRED IMPORTED_TARGET pxlib)

zelvarin_add_module(import)
target_link_libraries(zelvarin_import PUBLIC zelvarin_taxes)
target_sources(zelvarin_import PRIVATE
  import/importstore.cpp import/importstore.h
  import/legacyimport.cpp import/legacyimport.h
  import/paradoxtable.cpp import/paradoxtable.h
)
target_link_libraries(zelvarin_import PRIVATE PkgConfig::PXLIB)

zelvarin_add_module(import UI)
target_link_libraries(zelvarin_import_ui PUBLIC zelvarin_import zelvarin_data_ui)
target_sources(zelvarin_import_ui PRIVATE
  import/ui/legacyimportwindow.cpp import/ui/legacyimportwindow.h
)
