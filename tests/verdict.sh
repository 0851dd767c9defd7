# The test command's bookkeeping (sourced by tests/run_all.sh): each check
# is recorded as passed, failed or skipped, and the last line is the
# verdict. A CTest suite's note says how many of its tests passed and how
# many were skipped, and why (tests/suite_summary.sh): a skipped test is
# never a passed one. tests/check_verdict.sh runs these same functions on
# a small suite with a skipped test.
#
# Written for bash 3.2 as well (see tests/check_scripts.sh).

passed=""
failed=""
skipped=""
verdict_log=$(mktemp)
verdict_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# check NAME COMMAND...: runs the command and records NAME as passed or
# failed by the command's own status. The command may set note, which is
# shown beside its name when it passed, or skip, the reason it did not run.
check() {
  local name=$1
  shift
  note=""
  skip=""
  echo
  echo "== $name"
  if "$@"; then
    if [ -n "$skip" ]; then
      echo "skipped: $skip"
      skipped="${skipped:+$skipped, }$name ($skip)"
    else
      passed="${passed:+$passed, }$name${note:+ ($note)}"
    fi
  else
    failed="${failed:+$failed, }$name${note:+ ($note)}"
  fi
}

# A CTest preset: configure, build, run; the note counts what passed and
# what was skipped.
suite() {
  local preset=$1 status=0 project
  cmake --preset "$preset" && cmake --build --preset "$preset" || return 1
  ctest --preset "$preset" 2>&1 | tee "$verdict_log" || status=1
  project=$(sed -n 's/^Test project //p' "$verdict_log" | head -n 1)
  note=$(bash "$verdict_tools/suite_summary.sh" "$verdict_log" "$project/Testing/Temporary/LastTest.log") ||
    status=1
  return "$status"
}

# The last line: ALL PASSED, or FAILED with what failed first; exits 1 on
# a failure.
verdict() {
  rm -f "$verdict_log"
  echo
  if [ -z "$failed" ]; then
    echo "ALL PASSED: $passed${skipped:+; skipped: $skipped}"
  else
    echo "FAILED: $failed${passed:+; passed: $passed}${skipped:+; skipped: $skipped}"
    return 1
  fi
}
