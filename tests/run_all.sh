#!/usr/bin/env bash
# Builds the program and runs every test. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== optimized build, all tests"
cmake --preset release
cmake --build --preset release
ctest --preset release
