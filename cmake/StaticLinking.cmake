# Static linking of the program, where the toolchain supports it.
#
# Most sessions are short, and a dynamically linked C++ program spends most
# of a short session in the loader, relocating the shared C++ runtime. A
# static program starts without that and needs nothing installed beside it.
# It is the default on Linux (with glibc's and libstdc++'s static archives)
# and with MinGW; anywhere else, or when the archives are missing, the
# program is linked dynamically and configure says so in one line.
# Sanitized builds always link dynamically: their runtimes need it.

include(CheckCXXSourceCompiles)

function(testqueue_link_statically target)
  if(NOT TESTQUEUE_STATIC)
    message(STATUS "Linking ${target} dynamically: TESTQUEUE_STATIC is OFF")
    return()
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR CMAKE_EXE_LINKER_FLAGS MATCHES "-fsanitize")
    message(STATUS "Linking ${target} dynamically: sanitizers need their shared runtimes")
    return()
  endif()
  if(NOT (CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MINGW))
    message(STATUS "Linking ${target} dynamically: static linking is set up for Linux and MinGW only")
    return()
  endif()

  # Links a program that uses the C++ streams, as the real one does.
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
    #include <istream>
    int main() { std::istream in(nullptr); return in.good() ? 1 : 0; }
  ]] TESTQUEUE_CAN_LINK_STATICALLY)
  if(NOT TESTQUEUE_CAN_LINK_STATICALLY)
    message(STATUS "Linking ${target} dynamically: no static C and C++ runtime archives "
                   "(on Debian: libc6-dev, libstdc++-12-dev)")
    return()
  endif()

  # --gc-sections leaves out what nothing calls: fewer pages to map.
  target_link_options(${target} PRIVATE -static -Wl,--gc-sections)
endfunction()
