# Static linking of the program, where the toolchain supports it.
#
# Most sessions are short, and a dynamically linked C++ program spends most
# of a short session in the loader, relocating the shared C++ runtime. A
# static program starts without that and needs nothing installed beside it.
# It is the default on Linux (with glibc's and libstdc++'s static archives)
# and with MinGW; anywhere else, or when the archives are missing, the
# program is linked dynamically and configure says so in one line.
# Sanitized builds always link dynamically: their runtimes need it.
#
# A static program's start-up then costs little more than the kernel's work
# to map it, and most of that is page faults on the code it runs first. With
# STARTUP_ORDER (a file naming those functions, in the order they first run)
# and LLVM's linker, they are laid out side by side on a few pages instead of
# scattered over the whole text. Without ld.lld the program links as before
# and configure says so in one line.
#
# With PIE the program is a static position-independent executable
# (-static-pie), which the kernel loads at a random address and which
# relocates itself before main; ld.lld, when found, then also gives it the
# program header (PHDR) that tools look for to tell it from a library.

include(CheckCXXSourceCompiles)

# What the links are tried on: a program that uses the C++ streams, as the
# real one does.
set(testqueue_streams_program [[
  #include <istream>
  int main() { std::istream in(nullptr); return in.good() ? 1 : 0; }
]])

# testqueue_link_statically(TARGET [PIE] [STARTUP_ORDER FILE])
function(testqueue_link_statically target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PIE" "STARTUP_ORDER" "")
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

  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${testqueue_streams_program}" TESTQUEUE_CAN_LINK_STATICALLY)
  if(NOT TESTQUEUE_CAN_LINK_STATICALLY)
    message(STATUS "Linking ${target} dynamically: no static C and C++ runtime archives "
                   "(on Debian: libc6-dev, libstdc++-12-dev)")
    return()
  endif()
  set(static -static)
  if(arg_PIE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("${testqueue_streams_program}" TESTQUEUE_CAN_LINK_STATIC_PIE)
    if(TESTQUEUE_CAN_LINK_STATIC_PIE)
      set(static -static-pie)
      set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
    else()
      message(STATUS "Linking ${target} static but not position-independent: "
                     "the C library has no rcrt1.o")
    endif()
  endif()

  # --gc-sections leaves out what nothing calls: fewer pages to map.
  target_link_options(${target} PRIVATE ${static} -Wl,--gc-sections)

  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT (arg_STARTUP_ORDER OR static STREQUAL "-static-pie"))
    return()
  endif()
  # Looked for again at each configure while missing, so that installing it
  # later is seen; only then is a link with it tried (and its result kept).
  find_program(TESTQUEUE_LD_LLD ld.lld)
  if(TESTQUEUE_LD_LLD)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${static} -fuse-ld=lld)
    check_cxx_source_compiles("${testqueue_streams_program}" TESTQUEUE_CAN_LINK_WITH_LLD${static})
  endif()
  if(NOT TESTQUEUE_LD_LLD OR NOT TESTQUEUE_CAN_LINK_WITH_LLD${static})
    if(arg_STARTUP_ORDER)
      message(STATUS "Leaving ${target}'s start-up code in the default order: "
                     "ld.lld was not found (on Debian: lld) or cannot link it statically")
    endif()
    return()
  endif()
  target_link_options(${target} PRIVATE -fuse-ld=lld)
  if(arg_STARTUP_ORDER)
    # Names the file lacks (another C library's internals) are no error.
    target_link_options(${target} PRIVATE -Wl,--symbol-ordering-file=${arg_STARTUP_ORDER}
                        -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${arg_STARTUP_ORDER})
  endif()
endfunction()
