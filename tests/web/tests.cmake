# The web program driven through its interface and a headless browser.
zelvarin_add_test(tst_web web/tst_web.cpp BOTH_ENGINES LINK zelvarin_web)
add_dependencies(tst_web zelvarin-web zelvarin-cli zelvarin)
zelvarin_add_test(tst_loginqueue web/tst_loginqueue.cpp LINK zelvarin_web)
zelvarin_add_test(tst_httpserver web/tst_httpserver.cpp LINK zelvarin_web)
