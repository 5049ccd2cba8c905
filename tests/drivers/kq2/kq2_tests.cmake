# Process-level tests of kq2 (tests/drivers/kq2/kq2_process_test.sh): one test per
# case, each in its own temporary folder.  px_decode reads back -g images.
add_executable(px_decode ${CMAKE_CURRENT_LIST_DIR}/../../tools/px_decode.cpp)
target_link_libraries(px_decode PRIVATE vantrel_host_kq2)
foreach(case help find_script no_script chain image log pid make_run lazy_libraries standard_streams line_ends)
  add_test(NAME kq2/${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kq2_process_test.sh ${case} $<TARGET_FILE:kq2>
                   $<TARGET_FILE:px_decode> ${PROJECT_SOURCE_DIR})
  # 77: the case cannot run here (pid files need root or a user namespace).
  set_tests_properties(kq2/${case} PROPERTIES LABELS kq2 TIMEOUT 180 SKIP_RETURN_CODE 77)
endforeach()

# kq2 under a memory limit set in a child (skipped in the sanitizer build).
add_test(NAME kq2/memory_limit
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/memory_limit_test.sh $<TARGET_FILE:kq2> $<BOOL:${VANTREL_SANITIZE}>)
set_tests_properties(kq2/memory_limit PROPERTIES LABELS kq2 TIMEOUT 180 SKIP_RETURN_CODE 77)
