zelvarin_add_module(taxes)
target_link_libraries(zelvarin_taxes PUBLIC zelvarin_registries)
target_sources(zelvarin_taxes PRIVATE
  taxes/bracketformat.cpp taxes/bracketformat.h
)
zelvarin_add_module(taxes UI)
target_link_libraries(zelvarin_taxes_ui PUBLIC zelvarin_taxes zelvarin_registries_ui)
target_sources(zelvarin_taxes_ui PRIVATE
  taxes/ui/taxsettingswindow.cpp taxes/ui/taxsettingswindow.h
  taxes/ui/incometaxbracketswindow.cpp taxes/ui/incometaxbracketswindow.h
)
