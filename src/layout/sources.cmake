zelvarin_add_module(layout)
target_link_libraries(zelvarin_layout PUBLIC zelvarin_data PRIVATE ZLIB::ZLIB)
target_sources(zelvarin_layout PRIVATE
  layout/dataview.cpp layout/dataview.h
  layout/fieldformat.cpp layout/fieldformat.h
  layout/layout.cpp layout/layout.h
  layout/layoutengine.cpp layout/layoutengine.h
  layout/layouterror.cpp layout/layouterror.h
  layout/layoutparser.cpp layout/layoutparser.h
  layout/layoutparts.cpp layout/layoutparts.h
  layout/pagemodel.cpp layout/pagemodel.h
  layout/pagepainter.cpp layout/pagepainter.h
  layout/paginator.cpp layout/paginator.h
  layout/printout.cpp layout/printout.h
  layout/pdfdocument.cpp layout/pdfdocument.h
  layout/pdffont.cpp layout/pdffont.h
  layout/textmeasure.cpp layout/textmeasure.h
  layout/texttemplate.cpp layout/texttemplate.h
)
# The PDF writer embeds subsets of the fonts it writes with (HarfBuzz's
# subsetter, the font files found through fontconfig) and declares sRGB as
# the output intent of every PDF: colord's profile (CC0), read when building
# and kept in the program, which then needs no file at run time. Its curves
# are parametric: readers build their colour transforms from it quickly,
# where a profile of sampled curves (icc-profiles-free's, Ghostscript's) made
# poppler five times slower on every page.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PdfFonts REQUIRED IMPORTED_TARGET GLOBAL harfbuzz-subset harfbuzz fontconfig)
target_link_libraries(zelvarin_layout PRIVATE PkgConfig::PdfFonts)
set(ZELVARIN_SRGB_PROFILE /usr/share/color/icc/colord/sRGB.icc)
if(NOT EXISTS ${ZELVARIN_SRGB_PROFILE})
  message(FATAL_ERROR "${ZELVARIN_SRGB_PROFILE} not found: install colord-data (scripts/install-deps.sh)")
endif()
set_source_files_properties(${ZELVARIN_SRGB_PROFILE} PROPERTIES QT_RESOURCE_ALIAS sRGB.icc)
qt_add_resources(zelvarin_layout "zelvarin_pdfa" PREFIX "/zelvarin" FILES ${ZELVARIN_SRGB_PROFILE})

zelvarin_add_module(layout UI)
target_link_libraries(zelvarin_layout_ui PUBLIC zelvarin_layout zelvarin_data_ui Qt6::PrintSupport)
target_sources(zelvarin_layout_ui PRIVATE
  layout/ui/layoutrunner.cpp layout/ui/layoutrunner.h
  layout/ui/outputoptionsdialog.cpp layout/ui/outputoptionsdialog.h
  layout/ui/printstatusdialog.cpp layout/ui/printstatusdialog.h
  layout/ui/reportpreviewdialog.cpp layout/ui/reportpreviewdialog.h
)
