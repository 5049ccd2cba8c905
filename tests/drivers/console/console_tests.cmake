# The console on a pseudo-terminal: kq2 in a pty, its output rendered by
# pyte (Debian's python3-pyte, run by /usr/bin/python3).
add_executable(console_pty_test ${CMAKE_CURRENT_LIST_DIR}/console_pty_test.cpp)
target_link_libraries(console_pty_test PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(console_pty_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(console_pty_test PRIVATE KQ2_PATH="$<TARGET_FILE:kq2>"
                           VANTREL_PYTE_SCREEN="${CMAKE_CURRENT_LIST_DIR}/pyte_screen.py")
add_dependencies(console_pty_test kq2)
gtest_discover_tests(console_pty_test TEST_PREFIX "console_pty_test/"
  PROPERTIES LABELS console TIMEOUT 120
  DISCOVERY_TIMEOUT 60)
