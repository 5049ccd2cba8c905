# Every script in examples/ is run as a user would run it, in a scratch
# folder, its output compared with tests/drivers/examples/NAME.out and its files
# judged by an independent reader (tests/drivers/examples/examples_test.py).  The
# server example runs under brelvox2 with the TCP client example as its
# client.
file(GLOB _examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.p)
set(_example_cases server_session)
foreach(_p ${_examples})
  get_filename_component(_name ${_p} NAME_WE)
  list(APPEND _example_cases ${_name})
endforeach()
foreach(_case ${_example_cases})
  add_test(NAME examples/${_case}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/examples_test.py $<TARGET_FILE:kq2> $<TARGET_FILE:brelvox2>
                   ${PROJECT_SOURCE_DIR}/examples ${_case})
  set_tests_properties(examples/${_case} PROPERTIES LABELS examples TIMEOUT 120 SKIP_RETURN_CODE 77)
endforeach()
