# The system library through kq2 itself (files, the clock, the process, the
# global lock and the console line editor on a pseudo-terminal): one
# GoogleTest driver that starts the kq2 it was built against in a temporary
# folder per case.
vantrel_kq2_driver(syslib_files_test syslib ${CMAKE_CURRENT_LIST_DIR}/syslib_files_test.cpp)
