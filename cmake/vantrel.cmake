# Helpers shared by every folder's CMakeLists.txt.
#
# vantrel_library(NAME DIR [DEPS ...]): a static library from every .cpp below
# DIR (globbed, so adding a file needs no edit here).  A folder without code
# yet becomes an INTERFACE library so that dependants can name it already.
function(vantrel_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    vantrel_unity(${name})
    vantrel_precompiled(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
  endif()
endfunction()

# vantrel_unity(TARGET): TARGET's sources compiled in batches of eight, one
# translation unit per batch, which parses the headers they share once
# instead of eight times (about half the library's compile time).  A source
# with options of its own (the dispatch loop, the loaders of lazily opened
# libraries) is compiled alone, as are those marked
# SKIP_UNITY_BUILD_INCLUSION.  Names private to a file must therefore be
# unique within its folder: a clash is a compile error, never a silent mix.
option(VANTREL_UNITY "Compile the libraries in batches of sources" ON)
function(vantrel_unity target)
  if(VANTREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# vantrel_precompiled(TARGET): TARGET's sources start from the standard
# headers the libraries use most, precompiled once for every library by the
# target vantrel_lib_pch (parsing them took about a second of each source's
# compile, more than the rest of many).  Only standard headers: none reads a
# definition of the project, so one header serves every layout, and none
# adds a static initialiser (no <iostream>).
option(VANTREL_PCH "Precompile the standard headers the libraries share" ON)
set(VANTREL_LIB_PCH_HEADERS
  <algorithm> <array> <atomic> <bit> <cctype> <cerrno> <charconv> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <ctime> <exception> <functional> <initializer_list> <iterator> <limits> <map> <memory>
  <mutex> <new> <optional> <set> <span> <string> <string_view> <thread> <type_traits> <unordered_map>
  <unordered_set> <utility> <vector>)
# _vantrel_pch_library(NAME WHOSE): the object library NAME, of one empty
# source, that makes WHOSE precompiled header.
function(_vantrel_pch_library name whose)
  set(_src ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// ${whose} precompiled header is made with this target.\n")
  endif()
  add_library(${name} OBJECT ${_src})
endfunction()

function(vantrel_precompiled target)
  if(NOT VANTREL_PCH)
    return()
  endif()
  if(NOT TARGET vantrel_lib_pch)
    _vantrel_pch_library(vantrel_lib_pch "The libraries'")
    target_precompile_headers(vantrel_lib_pch PRIVATE ${VANTREL_LIB_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM vantrel_lib_pch)
endfunction()

# The test drivers themselves are built with these flags after the build
# type's (the last -O wins): unoptimised, they compile in about two thirds
# of the time -O1 takes, and their own code is a small part of any test's
# run.  The libraries they test keep the build type's flags.
set(VANTREL_TEST_CXX_FLAGS -O0 CACHE STRING "Extra compile flags of the GoogleTest drivers")

set(VANTREL_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <algorithm> <cstdint> <cstdio> <cstring> <filesystem> <fstream> <functional> <map> <memory>
  <set> <sstream> <string> <thread> <vector>)

# vantrel_unit_tests(NAME DIR LABEL [DEPS ...]): one GoogleTest binary from
# every .cpp in DIR, its suites ctest tests under LABEL (vantrel_test_suites).
function(vantrel_unit_tests name dir label)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  vantrel_unit_test_binary(${name} ${label} SOURCES ${srcs} DEPS ${ARGN})
endfunction()

# vantrel_unit_test_binary(NAME LABEL SOURCES ... [OBJECTS TARGET] DEPS ...):
# one GoogleTest binary from SOURCES (and the test objects of TARGET, made by
# vantrel_unit_test_objects), its suites ctest tests under LABEL.
function(vantrel_unit_test_binary name label)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "OBJECTS" "SOURCES;DEPS")
  add_executable(${name} ${_arg_SOURCES})
  if(_arg_OBJECTS)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${_arg_OBJECTS}>)
  endif()
  target_link_libraries(${name} PRIVATE ${_arg_DEPS} GTest::gtest GTest::gtest_main)
  _vantrel_test_compile_settings(${name})
  vantrel_test_suites(${name} ${label} ENVIRONMENT "LC_ALL=C")
endfunction()

# vantrel_test_suites(TARGET LABEL [ENVIRONMENT VAR=VALUE]): the GoogleTest
# suites of TARGET become ctest tests TARGET/<suite> under LABEL, each
# running the suite's cases in one process (a process per case cost more
# than the cases themselves).  A case that needs a process of its own (one
# that has not started a thread yet, say) is the only case of its suite.
# The list is made when TARGET is linked; a TARGET not built yet is the
# failing test TARGET_NOT_BUILT.
function(vantrel_test_suites target label)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "ENVIRONMENT" "")
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=$<TARGET_FILE:${target}> -DTEST_PREFIX=${target}/
            -DTEST_LABEL=${label} -DTEST_TIMEOUT=300 -DTEST_ENVIRONMENT=${_arg_ENVIRONMENT} -DCTEST_FILE=${_list}
            -P ${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake
    BYPRODUCTS ${_list}
    VERBATIM)
  file(WRITE ${_include}
       "if(EXISTS [==[${_list}]==])\n  include([==[${_list}]==])\nelse()\n"
       "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# vantrel_unit_test_objects(NAME SOURCES ... DEPS ...): test files compiled
# once for several test binaries (those that read nothing of what differs
# between them); DEPS give the include paths and definitions.
function(vantrel_unit_test_objects name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "SOURCES;DEPS")
  add_library(${name} OBJECT ${_arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${_arg_DEPS} GTest::gtest)
  _vantrel_test_compile_settings(${name})
endfunction()

# The compile definitions and flags of every test driver, and of the target
# that makes their precompiled header: GCC refuses a header made with a macro
# defined otherwise (-Winvalid-pch); a driver may add definitions the header
# does not read, such as the engine layout.
function(_vantrel_test_flags target)
  # VANTREL_TEST_DATA: the fixtures the tests read; VANTREL_TESTS_DIR: the
  # tests folder itself (scripts, fuzz seeds, the peer tools).
  target_compile_definitions(${target} PRIVATE VANTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/fixtures"
                             VANTREL_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  target_compile_options(${target} PRIVATE ${VANTREL_TEST_CXX_FLAGS})
endfunction()

# GoogleTest and the standard headers the tests use most are precompiled
# once, by the target vantrel_test_pch, and every test target reuses that
# header (one made per target cost some ten CPU-seconds each).  No test uses
# GoogleMock: its header would add a fifth to the header's size and to the
# time every test compile spends loading it.
function(_vantrel_test_compile_settings target)
  if(NOT TARGET vantrel_test_pch)
    _vantrel_pch_library(vantrel_test_pch "The test drivers'")
    target_link_libraries(vantrel_test_pch PRIVATE GTest::gtest)
    _vantrel_test_flags(vantrel_test_pch)
    target_precompile_headers(vantrel_test_pch PRIVATE ${VANTREL_TEST_PCH_HEADERS})
  endif()
  _vantrel_test_flags(${target})
  target_precompile_headers(${target} REUSE_FROM vantrel_test_pch)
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

# vantrel_split_layout_readers(READERS_VAR OTHERS_VAR SOURCE ...): splits
# the SOURCEs into those that read the engine layout (include
# engine/base/build_layout.h, directly or through the project's headers) and
# the rest.  Only the readers need a build per layout; the rest is compiled
# once, without VANTREL_INSTRUCTION_POSITIONS, so a file that starts reading
# the layout stops at build_layout.h's #error until cmake runs again.  The
# scan follows every quoted #include it can find (beside the including file,
# then below src/), whatever #if surrounds it: a file in doubt counts as a
# reader.
function(vantrel_split_layout_readers readers_var others_var)
  set(_layout ${PROJECT_SOURCE_DIR}/src/engine/base/build_layout.h)
  set(_readers "")
  set(_others "")
  foreach(_src ${ARGN})
    get_filename_component(_src ${_src} ABSOLUTE)
    _vantrel_reads_layout(_reads ${_src} ${_layout})
    if(_reads)
      list(APPEND _readers ${_src})
    else()
      list(APPEND _others ${_src})
    endif()
  endforeach()
  set(${readers_var} ${_readers} PARENT_SCOPE)
  set(${others_var} ${_others} PARENT_SCOPE)
endfunction()

# In a function: when the global property NAME is set, hands its value to
# the caller as OUT and returns from the function.
macro(_vantrel_return_if_known out name)
  get_property(_known GLOBAL PROPERTY "${name}" SET)
  if(_known)
    get_property(_value GLOBAL PROPERTY "${name}")
    set(${out} ${_value} PARENT_SCOPE)
    return()
  endif()
endmacro()

# The project files FILE includes with quotes, as absolute paths (cached per
# configure in a global property).  A file that names
# VANTREL_INSTRUCTION_POSITIONS itself counts as including build_layout.h:
# an #if on the undefined name would silently read 0 in a shared object.
function(_vantrel_quoted_includes out file)
  _vantrel_return_if_known(${out} "VANTREL_INCLUDES:${file}")
  file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"|VANTREL_INSTRUCTION_POSITIONS")
  get_filename_component(_dir ${file} DIRECTORY)
  set(_found "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "VANTREL_INSTRUCTION_POSITIONS")
      list(APPEND _found ${PROJECT_SOURCE_DIR}/src/engine/base/build_layout.h)
    elseif(_line MATCHES "\"([^\"]+)\"")
      set(_name ${CMAKE_MATCH_1})
      foreach(_base ${_dir} ${PROJECT_SOURCE_DIR}/src)
        if(EXISTS ${_base}/${_name})
          get_filename_component(_path ${_base}/${_name} ABSOLUTE)
          list(APPEND _found ${_path})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "VANTREL_INCLUDES:${file}" ${_found})
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Whether FILE includes LAYOUT, directly or through the files it includes
# (the answer of each header cached in a global property).
function(_vantrel_reads_layout out file layout)
  _vantrel_return_if_known(${out} "VANTREL_READS_LAYOUT:${file}")
  # Walk the closure of FILE's includes; a header whose answer is known
  # stands for its own closure.
  set(_seen ${file})
  set(_queue ${file})
  set(_reads FALSE)
  while(_queue AND NOT _reads)
    list(POP_FRONT _queue _at)
    _vantrel_quoted_includes(_incs ${_at})
    foreach(_inc ${_incs})
      if(_inc STREQUAL layout)
        set(_reads TRUE)
        break()
      endif()
      if(_inc IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_inc})
      get_property(_inc_known GLOBAL PROPERTY "VANTREL_READS_LAYOUT:${_inc}" SET)
      if(_inc_known)
        get_property(_inc_reads GLOBAL PROPERTY "VANTREL_READS_LAYOUT:${_inc}")
        if(_inc_reads)
          set(_reads TRUE)
          break()
        endif()
      else()
        list(APPEND _queue ${_inc})
      endif()
    endforeach()
  endwhile()
  set_property(GLOBAL PROPERTY "VANTREL_READS_LAYOUT:${file}" ${_reads})
  set(${out} ${_reads} PARENT_SCOPE)
endfunction()
