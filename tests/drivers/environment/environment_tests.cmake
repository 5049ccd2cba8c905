# The environment, process and regular-expression units through kq2 with
# fixtures and outside tools (stat, env, ps, python3): a GoogleTest driver
# that runs each case's script in its own temporary folder.
add_executable(environment_tools_test ${CMAKE_CURRENT_LIST_DIR}/environment_tools_test.cpp)
target_include_directories(environment_tools_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(environment_tools_test PRIVATE GTest::gtest GTest::gtest_main)
target_compile_definitions(environment_tools_test PRIVATE KQ2_PATH="$<TARGET_FILE:kq2>")
add_dependencies(environment_tools_test kq2)
gtest_discover_tests(environment_tools_test TEST_PREFIX "environment_tools_test/"
  PROPERTIES LABELS environment TIMEOUT 120
  DISCOVERY_TIMEOUT 60)
