# Socket scripts against a peer: every tests/drivers/net/NAME.p runs under the peer
# driver (net_peer.py), which starts the peer NAME.peer
# describes on a free loopback port, runs kq2 on the script in a temporary
# folder with the port as its argument and compares standard output (and the
# bytes the peer received, when NAME.wire exists).
file(GLOB net_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.p)
foreach(p ${net_tests})
  get_filename_component(name ${p} NAME_WE)
  add_test(NAME net/${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/net_peer.py $<TARGET_FILE:kq2> ${p})
  set_tests_properties(net/${name} PROPERTIES LABELS net TIMEOUT 90)
endforeach()
