#!/usr/bin/env bash
# Builds TestQueue as the README does (optimized, linked statically where
# the toolchain can) and measures it, each figure against its target:
# - short sessions (the session files and generated ones of 1 to 30
#   choices): whole-process instructions and paired wall time against the
#   same menu written with plain C stdio (bench/stdio_menu.c, cc -O2);
# - start-up: how many 64 KiB blocks of code a short session runs in (the
#   kernel maps code a block per page fault);
# - long scripted sessions: speed against that C menu, speed and peak memory
#   fed from a file into a pipe, system calls, instructions per iteration;
# - hardening (cmake/Hardening.cmake): the two instruction figures again,
#   for the same program built without it, to show what it costs. The
#   targets hold for the hardened program, which is the one released.
# Exits 1 when a target is missed.
#
# usage: bench/run_benchmark.sh [RUNS]    (RUNS timed runs, default 5)
# needs: Linux, with cmake, g++, cc, valgrind, strace, GNU time (installed
# when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(uname -s)" != Linux ]; then
  echo "The benchmark runs on Linux only: it measures with valgrind, strace and GNU time." >&2
  exit 1
fi

runs=${1:-5}
build="build-bench"
long_count=2000000
short_count=200000
max_instructions_per_iteration=470
max_rss_kib=$((8 * 1024))
max_short_instruction_ratio=0.6
max_short_wall_ratio=0.8
min_long_speedup=3.0
max_code_blocks=6
short_rounds=$((runs * 20))

bash .ci/install-deps program bench </dev/null
cmake -S . -B "$build" -DTESTQUEUE_TESTS=OFF >/dev/null
cmake --build "$build" --target TestQueue make_session paired_wall_time trace_code -j 4 >/dev/null
program=$build/TestQueue
cmake -S . -B "$build/unhardened" -DTESTQUEUE_TESTS=OFF -DTESTQUEUE_HARDENING=OFF >/dev/null
cmake --build "$build/unhardened" --target TestQueue -j 4 >/dev/null
unhardened=$build/unhardened/TestQueue
yardstick=$build/stdio_menu
cc -O2 -o "$yardstick" bench/stdio_menu.c

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_session" "$long_count" 1 >"$work/long"
"$build/bench/make_session" "$short_count" 1 >"$work/short"
# One element of 256 MiB of digits; 64 MiB of blank lines; 16 MiB of each
# for counting instructions per input byte.
{ printf '0\n3\n'; head -c $((256 << 20)) /dev/zero | tr '\0' '7'; printf '\n6\n9\n'; } >"$work/digits"
{ head -c $((64 << 20)) /dev/zero | tr '\0' '\n'; printf '6\n9\n'; } >"$work/blanks"
{ printf '3\n'; head -c $((16 << 20)) /dev/zero | tr '\0' '7'; printf '\n9\n'; } >"$work/digits16"
{ head -c $((16 << 20)) /dev/zero | tr '\0' '\n'; printf '9\n'; } >"$work/blanks16"
# A dozen short sessions: session files, and generated ones of 1 to 30 choices.
short_sessions=()
for name in wrap_around fill_and_drain negative_values crlf_line_ends before_first_create \
  letters_cost_one_iteration_each choice_and_element_on_one_line end_at_once; do
  short_sessions+=("tests/sessions/$name.in")
done
for count in 1 10 20 30; do
  "$build/bench/make_session" "$count" "$count" >"$work/choices$count"
  short_sessions+=("$work/choices$count")
done

# A verdict is printed from a command substitution, a subshell: a miss is
# kept in a file, which the exit status reads at the end.
verdict() { if [ "$1" = ok ]; then echo ok; else echo MISSED; echo >>"$work/missed"; fi; }
check() { if awk "BEGIN{exit !($1)}"; then verdict ok; else verdict no; fi; }
now_ns() { date +%s%N; }

instructions() {  # PROGRAM INPUT: whole-process instructions under callgrind
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$1" <"$2" >/dev/null 2>"$work/valgrind.log"
  awk '$1 == "totals:" {print $2}' "$work/callgrind"
}

echo "TestQueue benchmark ($(nproc) cores, $(uname -m); $(file -b "$program" | grep -o '[a-z]* linked'))"
echo

# Short sessions, against the C stdio menu.
ours=0
theirs=0
before=0
for session in "${short_sessions[@]}"; do
  ours=$((ours + $(instructions "$program" "$session")))
  theirs=$((theirs + $(instructions "$yardstick" "$session")))
  before=$((before + $(instructions "$unhardened" "$session")))
done
read -r wall_ours wall_theirs wall_ratio < <("$build/bench/paired_wall_time" "$short_rounds" \
  "$program" "$yardstick" "${short_sessions[@]}")
n=${#short_sessions[@]}
echo "$n short sessions (1 to 30 choices), against the same menu in C stdio:"
printf '  instructions, mean per session: %d against %d, ratio %.3f (limit %s)  %s\n' \
  $((ours / n)) $((theirs / n)) "$(awk -v a="$ours" -v b="$theirs" 'BEGIN{print a / b}')" \
  "$max_short_instruction_ratio" "$(check "$ours <= $max_short_instruction_ratio * $theirs")"
printf '  wall time, median of %d pairs: %.3f ms against %.3f ms, ratio %.3f (limit %s)  %s\n' \
  $((short_rounds * n)) "$(awk -v s="$wall_ours" 'BEGIN{print s * 1000}')" \
  "$(awk -v s="$wall_theirs" 'BEGIN{print s * 1000}')" "$wall_ratio" "$max_short_wall_ratio" \
  "$(check "$wall_ratio <= $max_short_wall_ratio")"
echo

# Start-up: the code a short session runs, counted one instruction at a time.
# The static program's code lies below 4 GiB (8 hex digits); the vDSO's is far
# above it.
"$build/bench/trace_code" "$work/addresses" "$program" <tests/sessions/wrap_around.in >/dev/null
read -r code_pages code_blocks < <(
  sort -u "$work/addresses" | awk '{ page = substr($1, 1, length($1) - 3)
    if (length($1) <= 8 && !(page in pages)) { pages[page] = 1; n++
      block = substr($1, 1, length($1) - 4); if (!(block in blocks)) { blocks[block] = 1; b++ } } }
    END { print n, b }')
echo "start-up, the code one short session runs (wrap_around.in):"
printf '  %d pages of 4 KiB, in %d blocks of 64 KiB (limit %d)  %s\n' "$code_pages" "$code_blocks" \
  "$max_code_blocks" "$(check "$code_pages > 0 && $code_blocks <= $max_code_blocks")"
echo

# The long session, against the C stdio menu.
read -r wall_ours wall_theirs wall_ratio < <("$build/bench/paired_wall_time" "$runs" \
  "$program" "$yardstick" "$work/long")
printf 'session of %d iterations against the C stdio menu, median of %d pairs:\n' "$long_count" "$runs"
printf '  %.3f s against %.3f s: %.2f times as fast (at least %s)  %s\n' "$wall_ours" "$wall_theirs" \
  "$(awk -v r="$wall_ratio" 'BEGIN{print 1 / r}')" "$min_long_speedup" \
  "$(check "1 / $wall_ratio >= $min_long_speedup")"
echo

# Throughput: median of the runs.
times=()
for _ in $(seq "$runs"); do
  start=$(now_ns)
  cat "$work/long" | "$program" >/dev/null
  times+=($(($(now_ns) - start)))
done
median_ns=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
out_bytes=$(cat "$work/long" | "$program" | wc -c)
awk -v n="$long_count" -v ns="$median_ns" -v bytes="$out_bytes" -v runs="$runs" 'BEGIN{
  s = ns / 1e9
  printf "session of %d iterations, median of %d runs: %.3f s\n", n, runs, s
  printf "  %.0f menu iterations/s, %.1f MB/s of output (%d bytes)\n", n / s, bytes / s / 1e6, bytes
}'
echo

# Peak resident memory.
echo "peak resident memory (limit $((max_rss_kib / 1024)) MiB):"
for session in short long digits blanks; do
  start=$(now_ns)
  cat "$work/$session" | /usr/bin/time -f %M -o "$work/rss" "$program" >/dev/null
  elapsed_ns=$(($(now_ns) - start))
  rss=$(tail -n 1 "$work/rss")
  size=$(stat -c %s "$work/$session")
  printf '  %-7s %10d bytes in, %6.1f MB/s: %6d KiB  %s\n' "$session" "$size" \
    "$(awk -v b="$size" -v ns="$elapsed_ns" 'BEGIN{print b / (ns / 1e9) / 1e6}')" "$rss" \
    "$(check "$rss <= $max_rss_kib")"
done
echo

# System calls with all input waiting in a pipe.
cat "$work/short" | strace -c -e trace=read,write -o "$work/strace" "$program" >"$work/short.out"
reads=$(awk '$NF == "read" {print $4}' "$work/strace")
writes=$(awk '$NF == "write" {print $4}' "$work/strace")
short_out=$(stat -c %s "$work/short.out")
allowed=$(((short_out + 4095) / 4096 + reads))
echo "system calls, $short_count iterations, $short_out bytes out:"
printf '  %d reads, %d writes (limit %d: one per 4 KiB of output plus one per read)  %s\n' \
  "$reads" "$writes" "$allowed" "$(check "$writes <= $allowed")"
echo

# Instructions, counted over the whole process.
total=$(instructions "$program" "$work/short")
per_iteration=$(awk -v t="$total" -v n="$short_count" 'BEGIN{printf "%.0f", t / n}')
echo "instructions under callgrind:"
printf '  %d in all, %d per menu iteration (limit %d)  %s\n' "$total" "$per_iteration" \
  "$max_instructions_per_iteration" "$(check "$per_iteration <= $max_instructions_per_iteration")"
for session in digits16 blanks16; do
  total=$(instructions "$program" "$work/$session")
  printf '  %-8s %.1f per input byte\n' "$session" \
    "$(awk -v t="$total" -v b="$(stat -c %s "$work/$session")" 'BEGIN{print t / b}')"
done

total_before=$(instructions "$unhardened" "$work/short")
echo
echo "hardening's cost: the same figures for the program built without it (not held to targets):"
printf '  short sessions, instructions against C stdio: %.3f hardened, %.3f without\n' \
  "$(awk -v a="$ours" -v b="$theirs" 'BEGIN{print a / b}')" \
  "$(awk -v a="$before" -v b="$theirs" 'BEGIN{print a / b}')"
printf '  instructions per menu iteration: %d hardened, %.0f without\n' "$per_iteration" \
  "$(awk -v t="$total_before" -v n="$short_count" 'BEGIN{print t / n}')"

[ ! -s "$work/missed" ] || exit 1
