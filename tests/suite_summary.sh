#!/usr/bin/env bash
# Says what a CTest run did, in a few words for the test command's verdict:
# "330 passed", or "324 passed, 6 skipped: bubblewrap cannot run here". A
# skipped test is never counted as passed, and each reason a skipped test
# gave (GoogleTest's GTEST_SKIP() message) is named once.
#
# usage: tests/suite_summary.sh CTEST_OUTPUT LAST_TEST_LOG
#   CTEST_OUTPUT   what ctest printed
#   LAST_TEST_LOG  its Testing/Temporary/LastTest.log, which holds every
#                  test's own output
# Written for bash 3.2 as well (see tests/check_scripts.sh).
set -euo pipefail
output=$1
last_log=$2

total=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$output" | tail -n 1)
failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of .*/\1/p' "$output" | tail -n 1)
if [ -z "$total" ]; then
  echo "no test ran"
  exit 1
fi
# CTest lists a skipped test under "The following tests did not run", and
# counts it among those that passed.
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$output" || true)
passed=$((total - failed - skipped))

summary="$passed passed"
[ "$failed" -eq 0 ] || summary="$summary, $failed failed"
if [ "$skipped" -gt 0 ]; then
  # GoogleTest writes "FILE:LINE: Skipped", then the reason on the next line.
  reasons=""
  if [ -f "$last_log" ]; then
    reasons=$(awk 'found { if ($0 != "") print; found = 0 } /: Skipped$/ { found = 1 }' "$last_log" |
      sort -u | paste -sd ';' - | sed 's/;/; /g')
  fi
  summary="$summary, $skipped skipped: ${reasons:-no reason given}"
fi
echo "$summary"
