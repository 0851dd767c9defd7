#!/usr/bin/env bash
# Checks the test command's verdict (tests/verdict.sh) on a small CTest
# project of its own: a test that passes, one that GoogleTest-style skips
# with a reason, and, in a second preset, one that fails. The verdict must
# count the skipped test apart, with its reason, and never as passed.
#
# usage: tests/check_verdict.sh
# Written for bash 3.2 as well (see tests/check_scripts.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(verdict_fixture NONE)
enable_testing()
add_test(NAME fixture.passes COMMAND sh -c "echo '[       OK ] Fixture.Passes'")
add_test(NAME fixture.skips COMMAND sh -c
  "printf 'fixture.cpp:9: Skipped\\nsandbox unavailable\\n\\n[  SKIPPED ] Fixture.Skips\\n'")
set_tests_properties(fixture.skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
if(WITH_FAILURE)
  add_test(NAME fixture.fails COMMAND sh -c "exit 1")
endif()
CMAKE
cat >"$work/CMakePresets.json" <<'JSON'
{
  "version": 3,
  "configurePresets": [
    { "name": "release", "binaryDir": "${sourceDir}/build" },
    { "name": "failing", "binaryDir": "${sourceDir}/build-failing",
      "cacheVariables": { "WITH_FAILURE": "ON" } }
  ],
  "buildPresets": [
    { "name": "release", "configurePreset": "release" },
    { "name": "failing", "configurePreset": "failing" }
  ],
  "testPresets": [
    { "name": "release", "configurePreset": "release" },
    { "name": "failing", "configurePreset": "failing" }
  ]
}
JSON

status=0
# expect WHAT EXIT_STATUS LAST_LINE PRESET: the verdict's status and last line.
expect() {
  local what=$1 want_status=$2 want_line=$3 preset=$4 got_status=0 line
  (
    cd "$work" || exit 2
    # shellcheck source=tests/verdict.sh
    . "$here/verdict.sh"
    check "optimized suite" suite "$preset"
    verdict
  ) >"$work/$preset.log" 2>&1 || got_status=$?
  line=$(tail -n 1 "$work/$preset.log")
  if [ "$got_status" -ne "$want_status" ] || [ "$line" != "$want_line" ]; then
    echo "$what: the verdict is '$line' (status $got_status),"
    echo "  not '$want_line' (status $want_status)"
    status=1
  fi
}
expect "a skipped test" 0 "ALL PASSED: optimized suite (1 passed, 1 skipped: sandbox unavailable)" release
expect "a failed test beside it" 1 \
  "FAILED: optimized suite (1 passed, 1 failed, 1 skipped: sandbox unavailable)" failing
[ "$status" -eq 0 ] && echo "the verdict names skipped tests apart, with their reason"
exit "$status"
