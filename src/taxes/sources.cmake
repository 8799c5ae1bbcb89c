target_sources(zelvarin_core PRIVATE
  taxes/bracketformat.cpp taxes/bracketformat.h
)
target_sources(zelvarin_widgets PRIVATE
  taxes/ui/tfrmcadinss.cpp taxes/ui/tfrmcadinss.h
  taxes/ui/tfrmtableair.cpp taxes/ui/tfrmtableair.h
)
