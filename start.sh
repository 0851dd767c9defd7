#!/usr/bin/env bash
# Builds the program (installing a C++ compiler and CMake first, when they
# are missing) and starts it on this terminal. Everything but the program's
# own output goes to standard error, so `bash start.sh < session.txt` prints
# the session's transcript alone.
set -euo pipefail
cd "$(dirname "$0")"
{
  bash .ci/install-deps program
  echo "building build/TestQueue"
  cmake -S . -B build >/dev/null
  cmake --build build --target TestQueue --parallel "$(nproc)" >/dev/null
  echo "starting it: type a choice from 0 to 6; any other number, or Ctrl-D, ends it"
} </dev/null >&2
exec build/TestQueue
