# cmake --install into a scratch root, and the Debian package built by
# CPack into a scratch folder: its files, conffile and Depends
# (tests/drivers/packaging/packaging_test.py).  Nothing is installed on the system.
add_test(NAME packaging/install_and_deb COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/packaging_test.py ${CMAKE_BINARY_DIR})
set_tests_properties(packaging/install_and_deb PROPERTIES LABELS packaging TIMEOUT 900)
