#!/usr/bin/env bash
# The web page's benchmark: builds the page as tests/run_web.sh does,
# generates a scripted session of a million lines, and measures the page
# on the served site, each figure against its target
# (bench/web_benchmark.mjs). In headless Chromium: a paste of 10,000 lines
# until the page settles (at most 2 s), one line more until it is drawn (at
# most 50 ms), the tab's peak memory after a line of a million letters (at
# most 500 MB), 100,000 lines against 10,000 (at most 12 times as long),
# one step back at 100,000 lines (at most 16 ms), a million lines (taken
# whole, or refused at once), and the tab's peak memory on a file of 50 MB
# (at most 500 MB); in Firefox and WebKit, the same two pastes. Exits 1
# when a target is missed. Linux only: it reads the tab's memory from /proc.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(uname -s)" != Linux ]; then
  echo "The web benchmark runs on Linux only: it reads the tab's memory from /proc." >&2
  exit 1
fi
bash .ci/install-deps program web-tests </dev/null
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
cmake -S . -B build-bench -DTESTQUEUE_TESTS=OFF >/dev/null
cmake --build build-bench --target make_session --parallel 4 >/dev/null
bash .ci/npm-ci tests/web

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 1,000,000 lines of a longer session: it never reaches its ending choice.
build-bench/bench/make_session 2000000 7 >"$work/session"
head -n 1000000 "$work/session" >"$work/lines"
xvfb-run -a node bench/web_benchmark.mjs build-web/site "$work/lines"
