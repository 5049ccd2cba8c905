# The system library through kq2 itself (files, the clock, the process, the
# global lock and the console line editor on a pseudo-terminal): one
# GoogleTest driver that starts the kq2 it was built against in a temporary
# folder per case.
add_executable(syslib_files_test ${CMAKE_CURRENT_LIST_DIR}/syslib_files_test.cpp)
target_link_libraries(syslib_files_test PRIVATE GTest::gtest GTest::gtest_main)
target_compile_definitions(syslib_files_test PRIVATE KQ2_PATH="$<TARGET_FILE:kq2>")
add_dependencies(syslib_files_test kq2)
gtest_discover_tests(syslib_files_test TEST_PREFIX "syslib_files_test/"
  PROPERTIES LABELS syslib TIMEOUT 120
  DISCOVERY_TIMEOUT 60)
