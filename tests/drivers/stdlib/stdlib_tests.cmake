# The standard units against independent programs: python3's datetime,
# python3-dateutil, python3-mpmath and coreutils' date.  Each test runs kq2
# on a script of this folder and compares its output at test time.
foreach(check days easter stamps)
  add_test(NAME stdlib/calendar_${check}
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/calendar_check.py $<TARGET_FILE:kq2> ${check})
  set_tests_properties(stdlib/calendar_${check} PROPERTIES LABELS stdlib TIMEOUT 120)
endforeach()
add_test(NAME stdlib/clock_seed COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/clock_seed.sh $<TARGET_FILE:kq2>)
set_tests_properties(stdlib/clock_seed PROPERTIES LABELS stdlib TIMEOUT 60)
foreach(check constants functions)
  add_test(NAME stdlib/math_${check}
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/math_check.py $<TARGET_FILE:kq2> ${check})
  set_tests_properties(stdlib/math_${check} PROPERTIES LABELS stdlib TIMEOUT 120)
endforeach()
# The logging and inifiles units in a temporary folder per case; INI files
# checked both ways against python3's configparser.
foreach(check logging inifiles configparser)
  add_test(NAME stdlib/files_${check}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/files_check.py $<TARGET_FILE:kq2> ${check})
  set_tests_properties(stdlib/files_${check} PROPERTIES LABELS stdlib TIMEOUT 120)
endforeach()
# The aspell unit against `aspell -a` and the settings taken from LANG.
add_test(NAME stdlib/aspell COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/aspell_check.py $<TARGET_FILE:kq2>)
set_tests_properties(stdlib/aspell PROPERTIES LABELS stdlib TIMEOUT 120)
# The hashes unit's digests and checksums of files up to 1,000,000 bytes
# against coreutils, rhash, openssl, zlib, crcmod and pycryptodome.
add_test(NAME stdlib/digests COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/digest_check.py $<TARGET_FILE:kq2>)
set_tests_properties(stdlib/digests PROPERTIES LABELS stdlib TIMEOUT 300)
