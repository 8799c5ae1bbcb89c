zelvarin_add_module(registries)
target_link_libraries(zelvarin_registries PUBLIC zelvarin_data)
target_sources(zelvarin_registries PRIVATE
  registries/servicerules.cpp registries/servicerules.h
  registries/supplierstore.cpp registries/supplierstore.h
  registries/codelookup.cpp registries/codelookup.h
  registries/cpf.cpp registries/cpf.h
  registries/receiptkind.h
  registries/recordchecks.cpp registries/recordchecks.h
  registries/entrymask.cpp registries/entrymask.h
  registries/fieldtext.cpp registries/fieldtext.h
  registries/searchlistmodel.cpp registries/searchlistmodel.h
  registries/searchlistsetup.cpp registries/searchlistsetup.h
)
zelvarin_add_module(registries UI)
target_link_libraries(zelvarin_registries_ui PUBLIC zelvarin_registries zelvarin_data_ui)
target_sources(zelvarin_registries_ui PRIVATE
  registries/ui/buttonkeys.cpp registries/ui/buttonkeys.h
  registries/ui/dbcombobox.cpp registries/ui/dbcombobox.h
  registries/ui/fieldformats.cpp registries/ui/fieldformats.h
  registries/ui/registrywindow.cpp registries/ui/registrywindow.h
  registries/ui/searchlist.cpp registries/ui/searchlist.h registries/ui/searchlists.h
  registries/ui/sectionband.cpp registries/ui/sectionband.h
  registries/ui/supplierwindow.cpp registries/ui/supplierwindow.h
  registries/ui/classificationwindow.cpp registries/ui/classificationwindow.h
  registries/ui/departmentwindow.cpp registries/ui/departmentwindow.h
  registries/ui/servicewindow.cpp registries/ui/servicewindow.h
)
