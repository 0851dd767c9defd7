#!/usr/bin/env bash
# Builds the program and runs every check: the test suite in an optimized
# build, clang-tidy on the sources, the test suite again under Address- and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run of the menu
# (FUZZ_SECONDS, default 60). Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-60}

echo "== optimized build, all tests"
cmake --preset release
cmake --build --preset release
ctest --preset release

echo "== clang-tidy"
clang-tidy -p build --quiet src/*.cpp

echo "== sanitized build (ASan, UBSan), all tests"
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize

echo "== fuzzing the menu for ${fuzz_seconds} s"
cmake --preset fuzz
cmake --build --preset fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/sessions/*.in "$corpus"/
log=build-fuzz/fuzz.log
# New inputs go to the scratch corpus; a failing input is saved in build-fuzz/.
if ! build-fuzz/fuzz/menu_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/" "$corpus" >"$log" 2>&1; then
  tail -n 80 "$log"
  echo "fuzzing found a failure: the input is in build-fuzz/, the whole log in $log"
  exit 1
fi
grep -E '^(INFO: seed corpus|Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
echo "fuzzing found nothing"
