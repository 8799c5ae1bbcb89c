zelvarin_add_module(taxes)
target_link_libraries(zelvarin_taxes PUBLIC zelvarin_registries)
target_sources(zelvarin_taxes PRIVATE
  taxes/bracketformat.cpp taxes/bracketformat.h
  taxes/monthlookback.cpp taxes/monthlookback.h
  taxes/monthstore.cpp taxes/monthstore.h
  taxes/payment.h
  taxes/taxcalculator.cpp taxes/taxcalculator.h
  taxes/taxrules.cpp taxes/taxrules.h
  taxes/taxrulestore.cpp taxes/taxrulestore.h
)
# The law's rule sets registered as contents of every database
# (DatabaseContents), in an object of its own that every program linking the
# module links: the data layer makes and upgrades databases with them without
# linking this module, and no program that knows the law can leave them out.
add_library(zelvarin_taxes_contents OBJECT taxes/lawcontents.cpp)
target_link_libraries(zelvarin_taxes_contents PRIVATE zelvarin_registries)
target_include_directories(zelvarin_taxes_contents PRIVATE
                           $<TARGET_PROPERTY:zelvarin_taxes,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(zelvarin_taxes INTERFACE $<TARGET_OBJECTS:zelvarin_taxes_contents>)
zelvarin_add_module(taxes UI)
target_link_libraries(zelvarin_taxes_ui PUBLIC zelvarin_taxes zelvarin_registries_ui)
target_sources(zelvarin_taxes_ui PRIVATE
  taxes/ui/taxsettingswindow.cpp taxes/ui/taxsettingswindow.h
  taxes/ui/incometaxbracketswindow.cpp taxes/ui/incometaxbracketswindow.h
)
