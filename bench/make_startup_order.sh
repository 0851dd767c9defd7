#!/usr/bin/env bash
# Writes cmake/startup-order.txt, the order in which the linker lays out
# TestQueue's functions: those a short session runs, in the order they first
# run, then the other variants of the C library's string functions it used
# (glibc picks one per processor at start-up). Run it again when the program,
# the compiler or the C and C++ libraries change much; names the file lacks
# only cost speed.
#
# It builds TestQueue in build-order/ and runs it on every session file under
# bench/trace_code, one instruction at a time (a minute or so).
#
# usage: bench/make_startup_order.sh    (Linux, x86-64 or AArch64)
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-order"
order=cmake/startup-order.txt
bash .ci/install-deps program bench </dev/null
cmake -S . -B "$build" -DTESTQUEUE_TESTS=OFF >/dev/null
cmake --build "$build" --target TestQueue trace_code -j 4 >/dev/null
program=$build/TestQueue

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The typical session first: its functions lead the file.
sessions=(tests/sessions/wrap_around.in)
for session in tests/sessions/*.in; do
  [ "$session" = "${sessions[0]}" ] || sessions+=("$session")
done
tracers=()
for i in "${!sessions[@]}"; do
  "$build/bench/trace_code" "$work/$i.addresses" "$program" <"${sessions[$i]}" >/dev/null &
  tracers+=($!)
done
for pid in "${tracers[@]}"; do wait "$pid"; done

# Addresses to the names of their functions, each kept where it first ran;
# addresses outside the program (the vDSO) have no name.
for i in "${!sessions[@]}"; do cat "$work/$i.addresses"; done |
  addr2line -f -e "$program" | awk 'NR % 2 == 1 && $0 != "??" && !seen[$0]++' >"$work/ran"

# glibc's string functions come in variants per instruction set
# (__strlen_avx2, __strlen_evex...): the others of each family that ran.
isa='_(sse2|ssse3|sse4_1|sse4_2|avx|avx2|avx512|evex)'
grep -E "^__[a-z0-9]+$isa" "$work/ran" | sed -E 's/^(__[a-z0-9]+_).*/\1/' | sort -u >"$work/families" || true
nm --defined-only "$program" | awk '{print $3}' | grep -F -f "$work/families" |
  grep -E "^__[a-z0-9]+$isa" | grep -v -x -F -f "$work/ran" | sort -u >"$work/variants" || true

{
  echo "# The order of TestQueue's start-up code, for ld.lld's --symbol-ordering-file."
  echo "# Written by bench/make_startup_order.sh: the first $(wc -l <"$work/ran") ran, in this order;"
  echo "# the rest are the other variants of the C library's string functions."
  cat "$work/ran" "$work/variants"
} >"$order"
echo "wrote $order: $(wc -l <"$work/ran") functions that ran, $(wc -l <"$work/variants") variants"
