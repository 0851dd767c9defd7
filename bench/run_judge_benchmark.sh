#!/usr/bin/env bash
# Measures testqueue-judge, each figure against its target, side by side in
# one run on the same sessions (1 tour and 999 random ones, saved by the
# judge itself) and the same program (TestQueue, which passes them all):
# - sessions judged per second with one job, against a bare loop that only
#   forks, execs, feeds and waits for the program (bench/bare_loop.cpp):
#   at least 0.8 times the loop without the sandbox, 0.5 times with it;
# - --jobs N against --jobs 1, up to the number of cores: at least 0.7 N
#   times as fast;
# - one program on 1,000 sessions, and the time shrinking takes for a
#   program with a typical fault;
# - on a loaded machine (every core busy twenty times over), the share of
#   correct programs' sessions that pass: all of them;
# - a course of 200 students' sources with typical faults, every session
#   marked: at most 1.5 times the same runs at the bare loop's rate on
#   every core, plus compiling;
# Exits 1 when a target is missed.
#
# usage: bench/run_judge_benchmark.sh [RUNS]    (RUNS paired runs, default 5)
# needs: Linux, with cmake, g++, cc and bubblewrap (installed when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(uname -s)" != Linux ]; then
  echo "The judge's benchmark runs on Linux only, as the judge does." >&2
  exit 1
fi
runs=${1:-5}
build="build-bench"
bash .ci/install-deps program judge </dev/null
cmake -S . -B "$build" -DTESTQUEUE_TESTS=OFF >/dev/null
cmake --build "$build" --target TestQueue testqueue-judge bare_loop -j 4 >/dev/null
judge=$build/judge/testqueue-judge
program=$build/TestQueue
loop=$build/bench/bare_loop
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sessions"
"$judge" --random 999 --save-sessions "$work/sessions" --jobs 1 "$program" >/dev/null
sessions=("$work"/sessions/*.in)
count=${#sessions[@]}
cores=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)

# Seconds a command takes, to the millisecond.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
failed=0
# calc EXPRESSION: awk's arithmetic, to two decimals.
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
# figure NAME VALUE OP TARGET: a figure that must be OP (>= or <=) its target.
figure() {
  local verdict=met
  if awk -v v="$2" -v t="$4" -v op="$3" 'BEGIN { exit !(op == ">=" ? v < t : v > t) }'; then
    verdict=MISSED
    failed=1
  fi
  printf '%-58s %8s   target %s %-5s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
report() { figure "$1" "$2" ">=" "$3"; }
report_at_most() { figure "$1" "$2" "<=" "$3"; }

echo "== $count sessions, one job, paired runs A B C A B C ... ($runs each)"
loop_times=() open_times=() boxed_times=()
for _ in $(seq "$runs"); do
  loop_times+=("$(elapsed "$loop" "$program" "${sessions[@]}")")
  open_times+=("$(elapsed "$judge" --random 999 --jobs 1 --no-sandbox "$program")")
  boxed_times+=("$(elapsed "$judge" --random 999 --jobs 1 "$program")")
done
loop_time=$(median "${loop_times[@]}")
open_time=$(median "${open_times[@]}")
boxed_time=$(median "${boxed_times[@]}")
printf 'bare loop %s s (%s sessions/s), judge without sandbox %s s, with it %s s\n' \
  "$loop_time" "$(calc "$count / $loop_time")" "$open_time" "$boxed_time"
report "sessions/s, judge without sandbox / bare loop" "$(calc "$loop_time / $open_time")" 0.8
report "sessions/s, judge with bubblewrap / bare loop" "$(calc "$loop_time / $boxed_time")" 0.5

echo "== --jobs N, with bubblewrap, on 16 times the sessions"
# The median of three runs of the judge with jobs $1.
judged_in() {
  median "$(elapsed "$judge" --random 15999 --jobs "$1" "$program")" \
    "$(elapsed "$judge" --random 15999 --jobs "$1" "$program")" \
    "$(elapsed "$judge" --random 15999 --jobs "$1" "$program")"
}
one=$(judged_in 1)
counts=""
for jobs in 2 4 8 16 32 64; do
  [ "$jobs" -lt "$cores" ] && counts="$counts $jobs"
done
[ "$cores" -gt 1 ] && counts="$counts $cores"
for jobs in $counts; do
  many=$(judged_in "$jobs")
  report "speed-up of --jobs $jobs (${many} s against ${one} s)" "$(calc "$one / $many")" \
    "$(calc "0.7 * $jobs")"
done

echo "== one program on $count sessions, and shrinking"
printf '%-58s %8s s\n' "TestQueue on $count sessions, default jobs" \
  "$(elapsed "$judge" --random 999 "$program")"
for fault in FAULT_FULL_NO_MODULO FAULT_MESSAGE_WORD FAULT_REMOVE_CLEARS; do
  cc -O1 -w -D"$fault" -o "$work/student" tests/judge/students/student.c
  line=$("$judge" --random 999 "$work/student" | grep -o 'shrunk in [0-9]* tries, [0-9]* ms' || true)
  printf '%-58s %s\n' "shrinking ${fault#FAULT_}" "${line:-not shrunk}"
done
echo "== a loaded machine: every core busy 20 times over"
# Busy loops of the shell's own, ended when the figure is read.
loops=()
for _ in $(seq $((20 * cores))); do
  (while :; do :; done) &
  loops+=($!)
done
cc -O1 -w -o "$work/faithful" tests/judge/students/student.c
"$judge" --random 499 --score --json "$work/loaded.json" "$program" "$work/faithful" \
  tests/judge/students/faithful_script.sh >/dev/null 2>&1 || true
kill "${loops[@]}" 2>/dev/null || true
wait "${loops[@]}" 2>/dev/null || true
share=$(python3 - "$work/loaded.json" <<'PYTHON'
import json, sys
report = json.load(open(sys.argv[1]))
programs = report["programs"]
sessions = report["session_count"] * len(programs)
failed = sum(b["failed"] for p in programs for b in p.get("behaviours", []))
failed += sum(report["session_count"] for p in programs if p["verdict"] == "error")
print("%.4f" % ((sessions - failed) / sessions))
PYTHON
)
report "share of correct sessions that pass, cores busy 20 times" "$share" 1.00

echo "== a course: ${class_size:=200} students' C sources, 1000 sessions each, marked, one command"
# Faithful sources and typical faults, in turn; each compiled by the judge.
variants=(NONE OK_SLOTS_START_AT_7 FAULT_FULL_NO_MODULO FAULT_WRONG_MODULO FAULT_ORDER_DASH_BETWEEN
  FAULT_ARRAY_NO_LINE_END FAULT_MESSAGE_DOT FAULT_MESSAGE_WORD FAULT_EXIT_STATUS FAULT_REMOVE_CLEARS
  FAULT_NON_NUMBER_SHOWS_NEW_CHOICE FAULT_CREATE_CLEARS)
for i in $(seq -w "$class_size"); do
  mkdir -p "$work/class/student-$i"
  variant=${variants[$((10#$i % ${#variants[@]}))]}
  { echo "#define $variant"; cat tests/judge/students/student.c; } >"$work/class/student-$i/queue.c"
done
# The machine's busy and idle time, from /proc/stat: runs inside the sandbox
# are no child of the judge's that the shell could count.
cpu_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $5 + $6 }' /proc/stat; }
read -r busy_before idle_before <<<"$(cpu_ticks)"
start=$(date +%s%N)
"$judge" --class "$work/class" --score --random 999 --gradebook "$work/gradebook.csv" \
  >"$work/class.txt" 2>&1 || true
real=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
read -r busy_after idle_after <<<"$(cpu_ticks)"
built=$(grep -o 'built [0-9]* sources in [0-9]* ms' "$work/class.txt" | grep -o '[0-9]* ms' | grep -o '[0-9]*')
printf '%-58s %8s s\n' "$class_size students, --jobs $cores (the cores), wall time" "$real"
printf '%-58s %8s s (%s %% of the whole)\n' "of which compiling" "$(calc "$built / 1000")" \
  "$(calc "100 * $built / 1000 / $real")"
printf '%-58s %8s\n' "gradebook rows" "$(($(wc -l <"$work/gradebook.csv") - 1))"
# Its limit: the same runs at the bare loop's rate on every core (a
# faithful student's program on the same sessions, once for each student),
# plus the compiling.
start=$(date +%s%N)
seq "$class_size" | xargs -P "$cores" -I{} "$loop" "$work/faithful" "${sessions[@]}" >/dev/null 2>&1
loop_all=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
limit=$(calc "$loop_all + $built / 1000")
printf '%-58s %8s s\n' "the limit: the bare loop on every core, plus compiling" "$limit"
report_at_most "the course against its limit" "$(calc "$real / $limit")" 1.5
report "cores busy while it grades (all $cores, from /proc/stat)" \
  "$(calc "($busy_after - $busy_before) / ($busy_after - $busy_before + $idle_after - $idle_before)")" 0.7
exit "$failed"
