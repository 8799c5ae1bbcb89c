target_sources(zelvarin_core PRIVATE
  report/dataview.cpp report/dataview.h
  report/fieldformat.cpp report/fieldformat.h
  report/layout.cpp report/layout.h
  report/layoutengine.cpp report/layoutengine.h
  report/layouterror.cpp report/layouterror.h
  report/layoutparser.cpp report/layoutparser.h
  report/layoutparts.cpp report/layoutparts.h
  report/pagemodel.cpp report/pagemodel.h
  report/pagepainter.cpp report/pagepainter.h
  report/paginator.cpp report/paginator.h
  report/pdfdocument.cpp report/pdfdocument.h
  report/pdffont.cpp report/pdffont.h
  report/textmeasure.cpp report/textmeasure.h
  report/texttemplate.cpp report/texttemplate.h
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
target_link_libraries(zelvarin_core PRIVATE PkgConfig::PdfFonts)
set(ZELVARIN_SRGB_PROFILE /usr/share/color/icc/colord/sRGB.icc)
if(NOT EXISTS ${ZELVARIN_SRGB_PROFILE})
  message(FATAL_ERROR "${ZELVARIN_SRGB_PROFILE} not found: install colord-data (scripts/install-deps.sh)")
endif()
set_source_files_properties(${ZELVARIN_SRGB_PROFILE} PROPERTIES QT_RESOURCE_ALIAS sRGB.icc)
qt_add_resources(zelvarin_core "zelvarin_pdfa" PREFIX "/zelvarin" FILES ${ZELVARIN_SRGB_PROFILE})

target_sources(zelvarin_widgets PRIVATE
  report/ui/layoutrunner.cpp report/ui/layoutrunner.h
  report/ui/outputoptionsdialog.cpp report/ui/outputoptionsdialog.h
  report/ui/printstatusdialog.cpp report/ui/printstatusdialog.h
  report/ui/reportpreviewdialog.cpp report/ui/reportpreviewdialog.h
)
