# Plug-in cases run through kq2: every tests/drivers/plugin/cases/NAME.p is the
# test plugin/NAME, run by run_plugin_case.sh in a private temporary folder
# with the test plug-in (built for unit_host in plugins/<variant>/foo.so)
# copied in as foo.so.
if(TARGET vantrel_test_plugin_full)
  file(GLOB plugin_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cases/*.p)
  foreach(p ${plugin_cases})
    get_filename_component(name ${p} NAME_WE)
    add_test(NAME plugin/${name}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_plugin_case.sh $<TARGET_FILE:kq2>
                     ${CMAKE_CURRENT_BINARY_DIR}/plugins ${p})
    set_tests_properties(plugin/${name} PROPERTIES LABELS script TIMEOUT 60 SKIP_RETURN_CODE 77)
  endforeach()
endif()
