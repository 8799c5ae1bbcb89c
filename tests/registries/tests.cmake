zelvarin_add_test(tst_registriescore registries/tst_registriescore.cpp)
#zelvarin_add_test(tst_searchlist registries/tst_searchlist.cpp GUI)
#zelvarin_add_test(tst_registrywindow registries/tst_registrywindow.cpp GUI)
#zelvarin_add_test(tst_registries registries/tst_registries.cpp GUI)
