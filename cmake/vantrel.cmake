# Helpers shared by every folder's CMakeLists.txt.
#
# vantrel_library(NAME DIR [DEPS ...]): a static library from every .cpp below
# DIR (globbed, so adding a file needs no edit here).  A folder without code
# yet becomes an INTERFACE library so that dependants can name it already.
function(vantrel_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
  endif()
endfunction()

# The test drivers themselves are built with these flags after the build
# type's (the last -O wins): -O1 compiles them in about two thirds of the
# time.  The libraries they test keep the build type's flags.
set(VANTREL_TEST_CXX_FLAGS -O1 CACHE STRING "Extra compile flags of the GoogleTest drivers")

set(VANTREL_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <cstdint> <cstdio> <cstring> <filesystem> <fstream> <functional> <map> <memory>
  <set> <sstream> <string> <thread> <vector>)

# vantrel_unit_tests(NAME DIR LABEL [DEPS ...]): one GoogleTest binary from
# every .cpp in DIR, its cases discovered into ctest under LABEL.
function(vantrel_unit_tests name dir label)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VANTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # GoogleTest, GoogleMock and the standard headers the tests use most are
  # parsed once per binary instead of once per file.
  target_precompile_headers(${name} PRIVATE ${VANTREL_TEST_PCH_HEADERS})
  target_compile_options(${name} PRIVATE ${VANTREL_TEST_CXX_FLAGS})
  gtest_discover_tests(${name} TEST_PREFIX "${name}/"
    PROPERTIES LABELS ${label} TIMEOUT 120 ENVIRONMENT "LC_ALL=C"
    DISCOVERY_TIMEOUT 60)
endfunction()

# vantrel_lazy_library(SOURCE DEFINE LIBRARY): SOURCE defines the routines of
# the shared library file LIBRARY, loaded on first use (rtl/lazy_library.h),
# and gets its SONAME (the name dlopen must ask for: libz.so.1, not the
# libz.so link of the -dev package) as the string macro DEFINE.  Call it in
# the folder that makes SOURCE's target.
function(vantrel_lazy_library source define library)
  get_filename_component(_real ${library} REALPATH)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_real} OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" _match "${_out}")
  if(NOT _rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "No SONAME found in ${library}")
  endif()
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS "${define}=\"${CMAKE_MATCH_1}\"")
  # The Debian package declares the library's package as a dependency
  # (cmake/packaging.cmake): the loader finds nothing a package does not
  # bring.
  set_property(GLOBAL APPEND PROPERTY VANTREL_LAZY_LIBRARY_FILES ${_real})
endfunction()
