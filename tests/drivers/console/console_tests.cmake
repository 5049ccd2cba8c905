# The console on a pseudo-terminal: kq2 in a pty, its output rendered by
# pyte (Debian's python3-pyte, run by /usr/bin/python3).
vantrel_kq2_driver(console_pty_test console ${CMAKE_CURRENT_LIST_DIR}/console_pty_test.cpp)
target_include_directories(console_pty_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(console_pty_test PRIVATE VANTREL_PYTE_SCREEN="${CMAKE_CURRENT_LIST_DIR}/pyte_screen.py")
