# The environment, process and regular-expression units through kq2 with
# fixtures and outside tools (stat, env, ps, python3): a GoogleTest driver
# that runs each case's script in its own temporary folder.
vantrel_kq2_driver(environment_tools_test environment ${CMAKE_CURRENT_LIST_DIR}/environment_tools_test.cpp)
