#!/usr/bin/env bash
# Installs what the tests need (when missing), builds the program and runs
# every check: the test suite in an optimized build, the formatting of the
# C++ and JavaScript sources, the page's modules under node, the shell
# scripts, the hosted CI's workflow (actionlint), clang-tidy on the sources,
# the test suite again under Address- and UndefinedBehaviorSanitizer, and a
# bounded fuzzing run of the menu (FUZZ_SECONDS, default 60). Every check
# runs even when one before it failed; the last line is the verdict.
#
# Written for bash 3.2 as well (see tests/check_scripts.sh).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
fuzz_seconds=${FUZZ_SECONDS:-60}
bash .ci/install-deps tests </dev/null || exit 1

# shellcheck source=tests/verdict.sh
. tests/verdict.sh
log=$(mktemp)
corpus=$(mktemp -d)
trap 'rm -rf "$log" "$corpus"' EXIT

# clang-format on every C++ file, Prettier (pinned by tests/web's lock) on
# the JavaScript, HTML and CSS.
formatting() {
  local sources status=0
  if ! command -v clang-format >/dev/null || ! command -v npm >/dev/null; then
    skip="no clang-format or npm (brew install clang-format node)"
    return 0
  fi
  sources=$(find src console web judge tests fuzz bench \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) \
    -not -path '*/node_modules/*' | sort)
  # Other versions of clang-format lay out some lines differently.
  if clang-format --version | grep -q 'version 14\.'; then
    # shellcheck disable=SC2086 # one word per file
    clang-format --dry-run --Werror $sources || status=1
  else
    echo "clang-format is not version 14, which the layout is pinned to: not checked"
  fi
  bash .ci/npm-ci tests/web || return 1
  tests/web/node_modules/.bin/prettier --check web tests/web tests/workflow bench || status=1
  return "$status"
}

# The hosted CI's workflow, which runs only where the project is hosted:
# actionlint (pinned by tests/workflow's lock), ShellCheck on its run:
# blocks, and the actions' pins. The check must also fail on a fixture
# whose one fault is an unquoted variable, which only ShellCheck sees.
workflow() {
  if ! command -v npm >/dev/null || ! command -v shellcheck >/dev/null; then
    skip="no npm or ShellCheck (brew install node shellcheck)"
    return 0
  fi
  bash .ci/npm-ci tests/workflow && node tests/workflow/check.mjs || return 1
  if node tests/workflow/check.mjs tests/workflow/fixtures/unquoted-variable.yml >"$log" 2>&1 ||
    ! grep -q 'SC2086' "$log"; then
    cat "$log"
    echo "the workflow check passes a run: block with an unquoted variable"
    return 1
  fi
  echo "and it fails a run: block with an unquoted variable, as it should"
}

# The page's modules that need no build and no browser, under node, in
# seconds: how they import one another, the input waiting to go in, the
# links (against the same vectors as the judge's reports) and predict
# mode's printout answers.
# tests/run_web.sh runs these too, with the page built and in browsers.
page_modules() {
  if ! command -v node >/dev/null; then
    skip="no node (brew install node)"
    return 0
  fi
  node --test tests/web/modules.test.mjs tests/web/line-queue.test.mjs tests/web/links.test.mjs \
    tests/web/predict.test.mjs
}

# ShellCheck comes with the tests' packages on Debian; a Mac may lack it,
# and then only its part is skipped, and named.
shell_scripts() {
  command -v shellcheck >/dev/null || skip="ShellCheck (brew install shellcheck)"
  bash tests/check_scripts.sh
}

# clang-tidy reports on stderr how many warnings it hid in system headers;
# only its findings are worth showing.
tidy() {
  # The sources this build compiles: the Windows side of the console is
  # compiled by tests/run_windows.sh, with -Werror; the judge is built on
  # Linux alone.
  local source sources="" status
  if ! command -v clang-tidy >/dev/null; then
    skip="no clang-tidy (brew install llvm)"
    return 0
  fi
  for source in src/*.cpp console/*.cpp judge/*.cpp judge/*/*.cpp; do
    case $source in
      *ConsolePlatformWindows.cpp) ;;
      judge/*) [ "$(uname -s)" != Linux ] || sources="$sources $source" ;;
      *) sources="$sources $source" ;;
    esac
  done
  # shellcheck disable=SC2086 # one word per file
  clang-tidy -p build --quiet $sources >"$log" 2>&1
  status=$?
  grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$' "$log"
  return "$status"
}

fuzz() {
  if [ "$(uname -s)" != Linux ]; then
    skip="libFuzzer is set up for Linux only"
    return 0
  fi
  cmake --preset fuzz && cmake --build --preset fuzz || return 1
  cp tests/sessions/*.in "$corpus"/
  local fuzz_log=build-fuzz/fuzz.log runs
  # New inputs go to the scratch corpus; a failing input is saved in build-fuzz/.
  if ! build-fuzz/fuzz/menu_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/" "$corpus" >"$fuzz_log" 2>&1; then
    tail -n 80 "$fuzz_log"
    echo "fuzzing found a failure: the input is in build-fuzz/, the whole log in $fuzz_log"
    return 1
  fi
  grep -E '^(INFO: seed corpus|Done|stat::number_of_executed_units|stat::new_units_added)' "$fuzz_log"
  runs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$fuzz_log")
  note="${fuzz_seconds} s, $runs inputs"
}

check "the verdict's own check" bash tests/check_verdict.sh
check "optimized suite" suite release
check "formatting" formatting
check "the page's modules" page_modules
check "shell scripts" shell_scripts
check "hosted workflow" workflow
check "clang-tidy" tidy
check "sanitized suite" suite sanitize
check "fuzzing" fuzz

verdict
