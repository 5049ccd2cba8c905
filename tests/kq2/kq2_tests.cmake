# Process-level tests of kq2 (tests/kq2/kq2_process_test.sh): one test per
# case, each in its own temporary folder.  px_decode reads back -g images.
add_executable(px_decode ${CMAKE_CURRENT_LIST_DIR}/../tools/px_decode.cpp)
target_link_libraries(px_decode PRIVATE vantrel_host_kq2)
foreach(case help find_script no_script chain image log pid make_run lazy_libraries)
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

# The optimised programs' layout: the code and constants short scripts touch
# lie together at the start of .text and .rodata (src/apps/CMakeLists.txt).
get_property(_hot_list GLOBAL PROPERTY VANTREL_HOT_LAYOUT_LIST)
if(_hot_list)
  foreach(_program kq2 brelvox2)
    add_test(NAME kq2/hot_layout_${_program}
             COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/hot_layout_test.py $<TARGET_FILE:${_program}> ${_hot_list})
    set_tests_properties(kq2/hot_layout_${_program} PROPERTIES LABELS kq2 TIMEOUT 60)
  endforeach()
endif()
