zelvarin_add_test(tst_cli cli/tst_cli.cpp BOTH_ENGINES LINK zelvarin_history)
add_dependencies(tst_cli zelvarin-cli)
# A disk that fills up, preloaded into the runs that must meet one.
enable_language(C)
add_library(zelvarin_fulldisk MODULE support/fulldisk.c)
target_link_libraries(zelvarin_fulldisk PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(tst_cli zelvarin_fulldisk)
target_compile_definitions(tst_cli PRIVATE ZELVARIN_FULLDISK="$<TARGET_FILE:zelvarin_fulldisk>")
