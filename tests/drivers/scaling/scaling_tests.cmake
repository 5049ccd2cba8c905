# Two brelvox2 instances behind HAProxy (docs/scaling.md); 77 = no haproxy.
add_test(NAME scaling/haproxy_two_instances
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/haproxy_test.py $<TARGET_FILE:brelvox2>)
set_tests_properties(scaling/haproxy_two_instances PROPERTIES LABELS scaling TIMEOUT 240 SKIP_RETURN_CODE 77)
