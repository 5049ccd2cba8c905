# Installation and the Debian package.
#
#   cmake --install build [--prefix /usr/local]     kq2 in bin, brelvox2 in sbin
#   make package                                    build/vantrel_<version>_amd64.deb
#
# Installed: the programs; the README, the guide, the unit pages, the
# scaling notes and the examples in share/doc/vantrel; the man pages kq2(1)
# and brelvox2(8); the systemd unit brelvox2.service; and an example
# brelvox2.conf (in /etc for the package, as the server looks for it there).
include(GNUInstallDirs)

install(TARGETS kq2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brelvox2 RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

set(VANTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vantrel)
install(FILES README.md docs/guide.md docs/scaling.md docs/packaging.md DESTINATION ${VANTREL_DOC_DIR})
install(DIRECTORY docs/units DESTINATION ${VANTREL_DOC_DIR})
install(DIRECTORY examples DESTINATION ${VANTREL_DOC_DIR})
install(FILES packaging/brelvox2.conf packaging/haproxy.cfg DESTINATION ${VANTREL_DOC_DIR}/packaging)
install(FILES docs/man/kq2.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/man/brelvox2.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
# The unit file names the server by its installed path, known only when
# installing (cmake --install --prefix, or /usr in the package).
install(CODE "
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/brelvox2.service.in\" _unit)
  string(REPLACE \"@SBINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SBINDIR}\" _unit \"\${_unit}\")
  set(_dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  message(STATUS \"Installing: \${_dest}/brelvox2.service\")
  file(MAKE_DIRECTORY \"\${_dest}\")
  file(WRITE \"\${_dest}/brelvox2.service\" \"\${_unit}\")
")
# brelvox2 reads /etc/brelvox2.conf.  The package puts the example there (a
# conffile: an edited copy is kept on upgrade); a plain install never
# writes into /etc and leaves the example in the documents (above).
install(FILES packaging/brelvox2.conf DESTINATION /etc COMPONENT etc EXCLUDE_FROM_ALL)

# The Debian package.  Its dependencies: the libraries the programs link
# (dpkg-shlibdeps finds them), and the packages of the libraries they load
# only when a script needs them: the lazily loaded ones (PCRE2, libuuid,
# OpenSSL, zlib, Aspell; rtl/lazy_library.h) and the SQL clients (SQLite,
# unixODBC; sql/client_library.h).  Each is the package that owns the
# library file found at configure time.
function(vantrel_deb_owner file out)
  set(${out} "" PARENT_SCOPE)
  find_program(_dpkg_query dpkg-query)
  if(NOT _dpkg_query)
    return()
  endif()
  get_filename_component(_real ${file} REALPATH)
  # dpkg may record a library under /lib while the merged /usr shows it
  # under /usr/lib: try both.
  string(REGEX REPLACE "^/usr/lib/" "/lib/" _alt ${_real})
  foreach(_path ${_real} ${_alt} ${file})
    execute_process(COMMAND ${_dpkg_query} -S ${_path} OUTPUT_VARIABLE _o ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0)
      string(REGEX MATCH "^([^:,]+)" _pkg "${_o}")
      set(${out} ${_pkg} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

find_library(VANTREL_SQLITE3_LIBRARY NAMES libsqlite3.so.0 sqlite3)
find_library(VANTREL_ODBC_LIBRARY NAMES libodbc.so.2 odbc)
get_property(_lazy GLOBAL PROPERTY VANTREL_LAZY_LIBRARY_FILES)
set(_deps "")
foreach(_lib ${_lazy} ${VANTREL_SQLITE3_LIBRARY} ${VANTREL_ODBC_LIBRARY})
  if(_lib)
    vantrel_deb_owner(${_lib} _pkg)
    if(_pkg)
      list(APPEND _deps ${_pkg})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES _deps)
list(SORT _deps)
string(REPLACE ";" ", " VANTREL_DEB_RUNTIME_DEPENDS "${_deps}")
set(VANTREL_DEB_RUNTIME_DEPENDS "${VANTREL_DEB_RUNTIME_DEPENDS}" CACHE INTERNAL "")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION 2.0.0)
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pascal-dialect script interpreter (kq2) and application server (brelvox2)")
set(CPACK_PACKAGE_DESCRIPTION "kq2 compiles a script of the Vantrel Pascal dialect in memory and runs it;
brelvox2 runs a configured script on its own thread for every TCP connection.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs go into the package stripped of their debug line tables.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VANTREL_DEB_RUNTIME_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "aspell-en")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "haproxy, libsqliteodbc")
# The package's own configuration file: /etc/brelvox2.conf.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/packaging/conffiles)
# Everything, and the /etc part; installed under a staging DESTDIR with the
# prefix /usr, so that the absolute /etc lands in the package's /etc.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};ALL;/;${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};etc;/")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
