# The stream and string-list classes through kq2 with files: a GoogleTest
# driver that runs each case's script in its own temporary folder and reads
# the files back with outside tools (xxd, python3, cmp).
add_executable(classes_files_test ${CMAKE_CURRENT_LIST_DIR}/classes_files_test.cpp)
target_include_directories(classes_files_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(classes_files_test PRIVATE GTest::gtest GTest::gtest_main)
target_compile_definitions(classes_files_test PRIVATE KQ2_PATH="$<TARGET_FILE:kq2>")
add_dependencies(classes_files_test kq2)
gtest_discover_tests(classes_files_test TEST_PREFIX "classes_files_test/"
  PROPERTIES LABELS classes TIMEOUT 120
  DISCOVERY_TIMEOUT 60)
