#!/usr/bin/env bash
# Builds the program (installing a C++ compiler and CMake first, when they
# are missing) and starts it on this terminal. Everything but the program's
# own output goes to standard error, so `bash start.sh < session.txt` prints
# the session's transcript alone.
#
# Written for bash 3.2 as well (see tests/check_scripts.sh).
set -euo pipefail
cd "$(dirname "$0")"
# macOS has no nproc.
cores=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
{
  bash .ci/install-deps program
  echo "building build/TestQueue"
  cmake -S . -B build >/dev/null
  cmake --build build --target TestQueue --parallel "$cores" >/dev/null
  echo "starting it: type a choice from 0 to 6; any other number, or Ctrl-D, ends it"
} </dev/null >&2
exec build/TestQueue
