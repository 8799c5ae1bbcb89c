# The Debian package built from this tree: its files and dependencies read
# back with dpkg-deb, and both programs run from an unpacked copy.
add_test(NAME tst_package
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package/check-package.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(tst_package PROPERTIES TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
