cmake_minimum_required(VERSION 3.20)
# The manual page's example is the program's own: the command of its
# EXAMPLES section (a printf piped into TestQueue), run, prints exactly the
# lines that follow it there. Run by CTest with MANUAL (the page) and PROGRAM
# (through EMULATOR, when given).

file(READ "${MANUAL}" page)
string(REGEX MATCH "\\.SH EXAMPLES.*\n\\.nf\n([^\n]*)\n(.*)\n\\.fi\n" found "${page}")
if(NOT found)
  message(FATAL_ERROR "${MANUAL} has no example between .nf and .fi in EXAMPLES")
endif()
set(command "${CMAKE_MATCH_1}")
set(expected "${CMAKE_MATCH_2}")

# roff to plain text: \e is a backslash, \- a minus sign.
foreach(variable command expected)
  string(REPLACE "\\e" "\\" ${variable} "${${variable}}")
  string(REPLACE "\\-" "-" ${variable} "${${variable}}")
endforeach()
if(NOT command MATCHES "^\\$ printf '([^']*)' \\| TestQueue$")
  message(FATAL_ERROR "not a printf piped into TestQueue: ${command}")
endif()
# printf's escapes: only \n appears.
string(REPLACE "\\n" "\n" input "${CMAKE_MATCH_1}")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/manual_example.in" "${input}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" INPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/manual_example.in"
  OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT output STREQUAL expected)
  message(FATAL_ERROR "the program printed (status ${status}):\n${output}\nthe page says:\n${expected}")
endif()
message(STATUS "the manual's example is exact")
