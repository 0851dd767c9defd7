# Hardening of the Linux programs: the flags Debian's packaging uses and
# more, measured by hardening-check in tests/run_release.sh and costed by
# bench/run_benchmark.sh.
#
#   -fstack-protector-strong  a guard word in every frame that holds an array
#   -D_FORTIFY_SOURCE=2       bounds-checked variants of the C library's copies
#   -fstack-clash-protection  stack growth probed a page at a time
#   -fcf-protection           endbr64 at each indirect-call target (x86-64)
#   -z relro -z now           relocated data made read-only before main
#
# Whether a program is also a position-independent executable is its
# link's choice (testqueue_link_statically's PIE): the judge is; TestQueue
# is not, because relocating itself at each start would cost a short
# session a third more instructions (the README's benchmark says how many).
#
# Sanitized builds are left alone: AddressSanitizer replaces the C
# library's copies with its own checked ones, and fortified copies would
# hide them.

option(TESTQUEUE_HARDENING "Build the Linux programs with stack guards, fortified copies, stack probes and control-flow marks" ON)

# testqueue_hardening_applies(RESULT): whether this build hardens.
function(testqueue_hardening_applies result)
  set(${result} OFF PARENT_SCOPE)
  if(NOT TESTQUEUE_HARDENING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR CMAKE_EXE_LINKER_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  set(${result} ON PARENT_SCOPE)
endfunction()

testqueue_hardening_applies(testqueue_hardened)
if(testqueue_hardened)
  # Fortified copies need the optimizer; a debug build would only warn.
  # _FORTIFY_SOURCE is defined afresh, so that a level given in CPPFLAGS
  # (dpkg-buildflags gives 2, later Debian releases 3) is never redefined
  # with a warning.
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  message(STATUS "Hardening the programs: stack guards, fortified copies, stack probes, "
                 "control-flow marks, read-only relocations")
endif()
