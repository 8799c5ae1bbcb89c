zelvarin_add_test(tst_shell shell/tst_shell.cpp BOTH_ENGINES LINK zelvarin_shell_ui)
zelvarin_add_test(tst_access shell/tst_access.cpp BOTH_ENGINES LINK zelvarin_events zelvarin_shell)

# The pictures of the clerk's guide (docs/img), made by scripts/screenshots.sh
# under Xvfb and a window manager; a program, not a test.
qt_add_executable(guide_screens shell/guidescreens.cpp)
target_link_libraries(guide_screens PRIVATE zelvarin_shell_ui zelvarin_testsupport)
target_compile_definitions(guide_screens PRIVATE ZELVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
