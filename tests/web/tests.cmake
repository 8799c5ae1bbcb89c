# The web program driven through its interface and a headless browser.
zelvarin_add_test(tst_web web/tst_web.cpp BOTH_ENGINES)
target_link_libraries(tst_web PRIVATE zelvarin_web)
add_dependencies(tst_web zelvarin-web)
zelvarin_add_test(tst_loginqueue web/tst_loginqueue.cpp)
target_link_libraries(tst_loginqueue PRIVATE zelvarin_web)
