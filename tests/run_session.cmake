# Runs PROGRAM (through EMULATOR, when given) with INPUT on standard input
# and checks its exit status and its output, byte for byte, against
# EXPECTED. Standard error must stay empty.
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}"
  INPUT_FILE "${INPUT}"
  OUTPUT_FILE "${ACTUAL}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0\n${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "unexpected standard error:\n${errors}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${EXPECTED}" "${ACTUAL}"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "output differs from ${EXPECTED}; it is in ${ACTUAL}")
endif()
