# The brelvox2 server, one ctest per case of tests/drivers/brelvox2/server_test.py
# (each in its own temporary folder, on loopback ports; 77 = skipped).
# The load tool of the server tests and the session benchmark.
add_executable(session_load ${CMAKE_CURRENT_LIST_DIR}/../../tools/session_load.cpp)
target_link_libraries(session_load PRIVATE Threads::Threads)
set(_brelvox2_cases no_config config_places log_and_environment compile_rules script_search chaining
    two_listeners_at_once listener_settings session_handle session_in_owned_list tls_session load close_lingering shutdown_with_sessions kill_file pid_file
    fatal_log
    session_still_running keys netns_defaults pid_file_nobody no_listener deep_scripts
    sessions_under_address_limit data_sessions sql_left_open dbf_shared_appends dbf_left_open
    objects_left_alive console_lines console_order log_unwritable_at_stop unreadable_script
    library_output_in_place)
foreach(case ${_brelvox2_cases})
  add_test(NAME brelvox2/${case}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/server_test.py $<TARGET_FILE:brelvox2> ${case})
  set_tests_properties(brelvox2/${case} PROPERTIES LABELS brelvox2 TIMEOUT 180 SKIP_RETURN_CODE 77
                       ENVIRONMENT "SESSION_LOAD=$<TARGET_FILE:session_load>")
endforeach()
