# The hot layout of the programs (src/apps/CMakeLists.txt): the input
# sections a list names are placed first in .text and in .rodata, in the
# list's order.  A line of the list is "SECTION" (in any object) or
# "SECTION OBJECT" (in that archive member or object file); other lines,
# such as # comments, are skipped.
#
# Included, it defines vantrel_base_link_script(OUT RESULT_VAR [LINK_FLAGS
# ...]): at configure time, writes OUT, the linker's default script for a
# program linked with LINK_FLAGS with an empty place at the start of .text
# and of .rodata.  Sets RESULT_VAR to OUT, or to "" (with a message) when
# the linker prints no default script this can extend.
#
# Run as a script (cmake -DBASE=... -DLIST=... -DOUT=... -P hot_layout.cmake)
# it writes OUT: the script BASE with the sections of LIST in those places.

set(_hot_text_mark "/* What short scripts run, first. */\n")
set(_hot_rodata_mark "/* What short scripts read, first. */\n")

function(vantrel_base_link_script out result_var)
  set(${result_var} "" PARENT_SCOPE)
  # The driver links an empty C file: the link fails (no main), but ld has
  # printed the script it would have used by then.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${ARGN} -Wl,--verbose -x c /dev/null
                          -o ${CMAKE_CURRENT_BINARY_DIR}/hot_layout_probe
                  OUTPUT_VARIABLE _verbose ERROR_QUIET RESULT_VARIABLE _ignored)
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/hot_layout_probe)
  set(_rule "==================================================")
  string(FIND "${_verbose}" "\n${_rule}\n" _begin)
  string(FIND "${_verbose}" "\n${_rule}\n" _end REVERSE)
  if(_begin LESS 0 OR _end LESS_EQUAL _begin)
    message(STATUS "The linker printed no default script: the programs keep the default layout")
    return()
  endif()
  string(LENGTH "\n${_rule}\n" _rule_length)
  math(EXPR _begin "${_begin} + ${_rule_length}")
  math(EXPR _length "${_end} + 1 - ${_begin}")
  string(SUBSTRING "${_verbose}" ${_begin} ${_length} _script)

  set(_text_head "\n  .text           :\n  {\n")
  set(_rodata_line "\n  .rodata         : { *(.rodata .rodata.* .gnu.linkonce.r.*) }\n")
  string(FIND "${_script}" "${_text_head}" _at_text)
  string(FIND "${_script}" "${_rodata_line}" _at_rodata)
  if(_at_text LESS 0 OR _at_rodata LESS 0)
    message(STATUS "The linker's default script has no .text or .rodata rule of the known form: "
                   "the programs keep the default layout")
    return()
  endif()
  string(REPLACE "${_text_head}" "${_text_head}    ${_hot_text_mark}" _script "${_script}")
  string(REPLACE "${_rodata_line}"
         "\n  .rodata         :\n  {\n    ${_hot_rodata_mark}    *(.rodata .rodata.* .gnu.linkonce.r.*)\n  }\n"
         _script "${_script}")
  file(CONFIGURE OUTPUT ${out} CONTENT "${_script}" @ONLY)
  set(${result_var} ${out} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED BASE AND DEFINED LIST AND DEFINED OUT)
  file(READ ${BASE} _script)
  set(_text "")
  set(_rodata "")
  file(STRINGS ${LIST} _lines REGEX "^\\.[A-Za-z0-9_.$+-]+( [A-Za-z0-9_.$+-]+)?$")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+) (.+)$")
      # An archive member, or an object file given on the link line (the
      # start files: the entry point and the constructors' frame).
      set(_spec "*:${CMAKE_MATCH_2}(${CMAKE_MATCH_1}) */${CMAKE_MATCH_2}(${CMAKE_MATCH_1})")
      set(_section ${CMAKE_MATCH_1})
    else()
      set(_spec "*(${_line})")
      set(_section ${_line})
    endif()
    if(_section MATCHES "^\\.text(\\.|$)")
      string(APPEND _text "    ${_spec}\n")
    elseif(_section MATCHES "^\\.rodata")
      string(APPEND _rodata "    ${_spec}\n")
    endif()
  endforeach()
  string(REPLACE "${_hot_text_mark}" "${_hot_text_mark}${_text}" _script "${_script}")
  string(REPLACE "${_hot_rodata_mark}" "${_hot_rodata_mark}${_rodata}" _script "${_script}")
  # Rewritten only when the text changes: an unchanged list relinks nothing.
  file(CONFIGURE OUTPUT ${OUT} CONTENT "${_script}" @ONLY)
endif()
