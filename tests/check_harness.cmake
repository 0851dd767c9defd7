cmake_minimum_required(VERSION 3.20)

# The checkers the other tests rely on, each run on small stand-ins: one
# wrong in the way the checker must catch, and one right, which it must
# pass (so that a checker that fails everything fails here too).
# - run_session.cmake: a program that exits 3, one that writes one wrong
#   byte, one that writes to standard error, and one that is right;
# - check_layout.cmake: a core whose header keeps QSIZE behind a
#   conditional of its own, one whose source has a conditional, one whose
#   source includes a header from outside src/, a judge whose running/
#   includes a report, and a clean core.
# Run by CTest with SOURCE_DIR and WORK_DIR, on a POSIX system (the
# stand-in programs are sh scripts).

set(problems "")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# expect(NAME WANTED SCRIPT ARGS...): SCRIPT run with ARGS passes
# (WANTED pass) or fails (WANTED fail).
function(expect name wanted script)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${ARGN} -P "${SOURCE_DIR}/tests/${script}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(wanted STREQUAL "pass" AND NOT status EQUAL 0)
    set(problems "${problems}\n  ${script} fails ${name}: ${errors}" PARENT_SCOPE)
  elseif(wanted STREQUAL "fail" AND status EQUAL 0)
    set(problems "${problems}\n  ${script} passes ${name}" PARENT_SCOPE)
  endif()
endfunction()

# run_session.cmake's stand-in programs, each on empty input.
file(WRITE "${WORK_DIR}/empty.in" "")
file(WRITE "${WORK_DIR}/expected.out" "epilogh 0-6:")
set(right "printf 'epilogh 0-6:'")
foreach(case IN ITEMS "right|${right}" "wrong_status|${right}\; exit 3"
                      "wrong_byte|printf 'epilogh 0-6\;'" "stderr|${right}\; echo debug >&2")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 body)
  file(WRITE "${WORK_DIR}/${name}.sh" "#!/bin/sh\n${body}\n")
  file(CHMOD "${WORK_DIR}/${name}.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  if(name STREQUAL "right")
    set(wanted pass)
  else()
    set(wanted fail)
  endif()
  expect("a program that is ${name}" ${wanted} run_session.cmake -DPROGRAM=${WORK_DIR}/${name}.sh
    -DINPUT=${WORK_DIR}/empty.in -DEXPECTED=${WORK_DIR}/expected.out
    -DACTUAL=${WORK_DIR}/${name}.actual)
endforeach()

# check_layout.cmake's stand-in cores.
set(guarded_header "#ifndef CH6_QARRAY1_H\n#define CH6_QARRAY1_H\n")
file(WRITE "${WORK_DIR}/clean/src/ch6_QArray1.h"
  "${guarded_header}constexpr int QSIZE = 5;\n#endif\n")
file(WRITE "${WORK_DIR}/hidden/src/ch6_QArray1.h"
  "${guarded_header}#ifndef TESTQUEUE_QSIZE\nconstexpr int QSIZE = 5;\n#endif\n#endif\n")
foreach(core IN ITEMS clean hidden)
  file(WRITE "${WORK_DIR}/${core}/src/ch6_QArray1.cpp" "#include \"ch6_QArray1.h\"\n")
endforeach()
file(WRITE "${WORK_DIR}/conditional/src/ch6_QArray1.h" "${guarded_header}#endif\n")
file(WRITE "${WORK_DIR}/conditional/src/ch6_QArray1.cpp" "#if 1\nint x;\n#endif\n")
file(WRITE "${WORK_DIR}/outside/src/ch6_QArray1.h" "${guarded_header}#endif\n")
file(WRITE "${WORK_DIR}/outside/src/ch6_QArray1.cpp" "#include \"ConsoleStreams.h\"\n")
file(WRITE "${WORK_DIR}/clean/judge/running/Runner.cpp" "#include \"running/Runner.h\"\n")
file(WRITE "${WORK_DIR}/clean/judge/reports/Report.cpp"
  "#include \"running/Runner.h\"\n#include \"Judge.h\"\n")
file(COPY "${WORK_DIR}/clean/" DESTINATION "${WORK_DIR}/upward")
file(WRITE "${WORK_DIR}/upward/judge/running/Runner.cpp" "#include \"reports/Report.h\"\n")
expect("a clean core" pass check_layout.cmake -DSOURCE_DIR=${WORK_DIR}/clean
  -DCORE_INCLUDES=${WORK_DIR}/clean/src)
foreach(case IN ITEMS "hidden|a header with a conditional of its own"
                      "conditional|a source with a conditional"
                      "outside|a source that includes a header from outside src/"
                      "upward|a judge room that includes one above it")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 core)
  list(GET case 1 name)
  expect("${name}" fail check_layout.cmake -DSOURCE_DIR=${WORK_DIR}/${core}
    -DCORE_INCLUDES=${WORK_DIR}/${core}/src)
endforeach()

if(problems)
  message(FATAL_ERROR "the tests' own checkers:${problems}")
endif()
message(STATUS "run_session.cmake and check_layout.cmake catch what they are for")
