#!/usr/bin/env bash
# Installs what the tests need (when missing), builds the program and runs
# every check: the test suite in an optimized build, clang-tidy on the
# sources, the test suite again under Address- and UndefinedBehaviorSanitizer,
# and a bounded fuzzing run of the menu (FUZZ_SECONDS, default 60). Every
# check runs even when one before it failed; the last line is the verdict.
set -uo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-60}
bash .ci/install-deps tests </dev/null || exit 1

passed=()
failed=()
log=$(mktemp)
corpus=$(mktemp -d)
trap 'rm -rf "$log" "$corpus"' EXIT

# check NAME COMMAND...: runs the command, records NAME as passed or failed.
check() {
  local name=$1
  shift
  echo
  echo "== $name"
  if "$@"; then passed+=("$name"); else failed+=("$name"); fi
}

# A CTest preset: configure, build, run; the name gets the number of tests.
suite() {
  local preset=$1
  cmake --preset "$preset" && cmake --build --preset "$preset" &&
    ctest --preset "$preset" 2>&1 | tee "$log" || return 1
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
}

# clang-tidy reports on stderr how many warnings it hid in system headers;
# only its findings are worth showing.
tidy() {
  # The sources this build compiles: the Windows side of the console is
  # compiled by tests/run_windows.sh, with -Werror.
  local sources
  sources=$(ls src/*.cpp | grep -v ConsolePlatformWindows)
  # shellcheck disable=SC2086
  clang-tidy -p build --quiet $sources >"$log" 2>&1
  local status=$?
  grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$' "$log"
  return "$status"
}

fuzz() {
  cmake --preset fuzz && cmake --build --preset fuzz || return 1
  cp tests/sessions/*.in "$corpus"/
  local fuzz_log=build-fuzz/fuzz.log
  # New inputs go to the scratch corpus; a failing input is saved in build-fuzz/.
  if ! build-fuzz/fuzz/menu_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/" "$corpus" >"$fuzz_log" 2>&1; then
    tail -n 80 "$fuzz_log"
    echo "fuzzing found a failure: the input is in build-fuzz/, the whole log in $fuzz_log"
    return 1
  fi
  grep -E '^(INFO: seed corpus|Done|stat::number_of_executed_units|stat::new_units_added)' "$fuzz_log"
  runs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$fuzz_log")
}

count=0
check "optimized suite" suite release && passed[-1]+=" ($count tests)"
check "clang-tidy" tidy
count=0
check "sanitized suite" suite sanitize && passed[-1]+=" ($count tests)"
runs=0
check "fuzzing" fuzz && passed[-1]+=" (${fuzz_seconds} s, $runs inputs)"

echo
join() {
  printf '%s' "$1"
  shift
  if (($#)); then printf ', %s' "$@"; fi
}
if ((${#failed[@]} == 0)); then
  echo "ALL PASSED: $(join "${passed[@]}")"
else
  echo "FAILED: $(join "${failed[@]}")${passed[*]:+; passed: $(join "${passed[@]}")}"
  exit 1
fi
