# The stream and string-list classes through kq2 with files: a GoogleTest
# driver that runs each case's script in its own temporary folder and reads
# the files back with outside tools (xxd, python3, cmp).
vantrel_kq2_driver(classes_files_test classes ${CMAKE_CURRENT_LIST_DIR}/classes_files_test.cpp)
