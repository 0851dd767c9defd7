#!/usr/bin/env bash
# Checks cmake/wine-run.sh against a stand-in for wine that fails on its way
# out as Wine 8 can (glibc's loader asserting in dl-fini.c, status 127):
# - such a run is made once more, on the whole input again, and only the
#   second run's output and status are seen; the log names it;
# - any other failure, and a second failure of that kind, count as they are;
# - input from a pipe is passed straight through, and run once.
#
# usage: tests/check_wine_run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
wrapper=$PWD/cmake/wine-run.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# The stand-in: FAILS says how many of its runs fail, and how (the file
# "runs" counts them). Each run echoes its input, then says which run it was.
cat >"$work/bin/wine" <<'EOF'
#!/bin/sh
runs=$(($(cat "$WORK/runs" 2>/dev/null || echo 0) + 1))
echo "$runs" >"$WORK/runs"
cat
echo "run $runs"
if [ "$runs" -le "$FAILS" ]; then
  case $HOW in
    exit) echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!" >&2 ;;
    other) echo "some other failure" >&2 ;;
  esac
  exit 127
fi
echo "to standard error" >&2
exit 0
EOF
chmod +x "$work/bin/wine"
printf 'line 1\nline 2\n' >"$work/input"

failures=0
# case: FAILS HOW STDIN(file|pipe) expected-status expected-runs expected-stdout expected-logged
check() {
  local name=$1 fails=$2 how=$3 stdin=$4 want_status=$5 want_runs=$6 want_out=$7 want_logged=$8
  rm -f "$work/runs" "$work/log"
  local status=0
  if [ "$stdin" = file ]; then
    PATH=$work/bin:$PATH WORK=$work FAILS=$fails HOW=$how WINE_RUN_LOG=$work/log \
      "$wrapper" prog.exe <"$work/input" >"$work/out" 2>"$work/err" || status=$?
  else
    cat "$work/input" | PATH=$work/bin:$PATH WORK=$work FAILS=$fails HOW=$how \
      WINE_RUN_LOG=$work/log "$wrapper" prog.exe >"$work/out" 2>"$work/err" || status=$?
  fi
  local runs logged=0
  runs=$(cat "$work/runs")
  [ ! -s "$work/log" ] || logged=$(wc -l <"$work/log" | tr -d ' ')
  if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ] ||
    [ "$(cat "$work/out")" != "$(printf '%b' "$want_out")" ] || [ "$logged" != "$want_logged" ]; then
    echo "FAILED $name: status $status (want $want_status), runs $runs (want $want_runs)," \
      "logged $logged (want $want_logged), output:"
    cat "$work/out" "$work/err"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

check "a run that ends well runs once" 0 exit file 0 1 'line 1\nline 2\nrun 1' 0
# The run that counts keeps its standard error apart from its output.
[ "$(cat "$work/err")" = "to standard error" ] || {
  echo "FAILED standard error stays apart: $(cat "$work/err")"
  failures=$((failures + 1))
}
check "Wine failing on its way out runs again, on the whole input" 1 exit file 0 2 \
  'line 1\nline 2\nrun 2' 1
check "failing that way twice counts as a failure" 2 exit file 127 2 'line 1\nline 2\nrun 2' 1
check "another failure counts at once" 1 other file 127 1 'line 1\nline 2\nrun 1' 0
check "input from a pipe runs once, as it is" 1 exit pipe 127 1 'line 1\nline 2\nrun 1' 0

[ "$failures" -eq 0 ] || exit 1
echo "wine-run.sh: all cases pass"
