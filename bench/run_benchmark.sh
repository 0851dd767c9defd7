#!/usr/bin/env bash
# Builds an optimized TestQueue and measures it on long scripted sessions
# fed from a file into a pipe: speed, peak memory, system calls and
# instructions per menu iteration, each against its target. Exits 1 when a
# target is missed.
#
# usage: bench/run_benchmark.sh [RUNS]    (RUNS timed runs, default 5)
# needs: cmake, g++, valgrind, strace, GNU time (Debian: valgrind strace time)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
build=build-bench
long_count=2000000
short_count=200000
max_instructions_per_iteration=800
max_rss_kib=$((8 * 1024))

for tool in valgrind strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install valgrind strace time)"; exit 2; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESTQUEUE_TESTS=OFF >/dev/null
cmake --build "$build" --target TestQueue make_session -j 4 >/dev/null
program=$build/TestQueue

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

failed=0
verdict() { if [ "$1" = ok ]; then echo ok; else echo MISSED; failed=1; fi; }
check() { if awk "BEGIN{exit !($1)}"; then verdict ok; else verdict no; fi; }
now_ns() { date +%s%N; }

echo "TestQueue benchmark ($(nproc) cores, $(uname -m))"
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
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$program" <"$1" >/dev/null 2>"$work/valgrind.log"
  awk '$1 == "totals:" {print $2}' "$work/callgrind"
}
total=$(instructions "$work/short")
per_iteration=$(awk -v t="$total" -v n="$short_count" 'BEGIN{printf "%.0f", t / n}')
echo "instructions under callgrind:"
printf '  %d in all, %d per menu iteration (limit %d)  %s\n' "$total" "$per_iteration" \
  "$max_instructions_per_iteration" "$(check "$per_iteration <= $max_instructions_per_iteration")"
for session in digits16 blanks16; do
  total=$(instructions "$work/$session")
  printf '  %-8s %.1f per input byte\n' "$session" \
    "$(awk -v t="$total" -v b="$(stat -c %s "$work/$session")" 'BEGIN{print t / b}')"
done

exit "$failed"
