# Cross-builds for macOS from Linux with Zig, whose clang, libc++ and macOS
# headers and libraries need no Apple SDK (tests/run_macos.sh installs Zig
# from npm). The programs it makes are checked, not run: see the script.
#
# TESTQUEUE_MACOS_ARCH: aarch64 (Apple silicon, the default) or x86_64.

set(CMAKE_SYSTEM_NAME Darwin)
set(TESTQUEUE_MACOS_ARCH aarch64 CACHE STRING "The macOS architecture: aarch64 or x86_64")
set_property(CACHE TESTQUEUE_MACOS_ARCH PROPERTY STRINGS aarch64 x86_64)
if(TESTQUEUE_MACOS_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
endif()

set(zig_tools ${CMAKE_CURRENT_LIST_DIR}/zig)
set(CMAKE_C_COMPILER ${zig_tools}/cc)
set(CMAKE_CXX_COMPILER ${zig_tools}/c++)
# macOS 11 at the least, the first for Apple silicon, so that Intel Macs
# that stop at 12 run it too (Zig would say 13).
set(TESTQUEUE_MACOS_MINIMUM 11.0)
set(CMAKE_C_COMPILER_TARGET ${TESTQUEUE_MACOS_ARCH}-macos.${TESTQUEUE_MACOS_MINIMUM})
set(CMAKE_CXX_COMPILER_TARGET ${TESTQUEUE_MACOS_ARCH}-macos.${TESTQUEUE_MACOS_MINIMUM})
set(CMAKE_AR ${zig_tools}/ar CACHE FILEPATH "Archiver" FORCE)
set(CMAKE_RANLIB ${zig_tools}/ranlib CACHE FILEPATH "Archive indexer" FORCE)

# Libraries and packages (GoogleTest) only from what is built for the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
