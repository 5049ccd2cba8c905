# The user's documents: every ```pascal sample of the guide and the README
# is run by kq2 and its output compared with the ```output block after it.
foreach(_doc README.md docs/guide.md)
  add_test(NAME docs/samples/${_doc}
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/doc_samples_test.py $<TARGET_FILE:kq2> ${PROJECT_SOURCE_DIR}/${_doc})
  set_tests_properties(docs/samples/${_doc} PROPERTIES LABELS docs TIMEOUT 300)
endforeach()

# The unit pages in docs/units/ are what unit_pages makes from the units
# today (regenerate: build/src/apps/unit_pages --write docs/units).
add_test(NAME docs/unit-pages COMMAND $<TARGET_FILE:unit_pages> --check ${PROJECT_SOURCE_DIR}/docs/units)
set_tests_properties(docs/unit-pages PROPERTIES LABELS docs TIMEOUT 120)
