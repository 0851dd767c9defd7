#!/usr/bin/env bash
# The web page and its tests: installs what is missing (clang's WebAssembly
# target, Binaryen, node and npm, Debian's Chromium, Firefox and WebKit's
# WebDriver, Xvfb), builds the page with the web preset and the native
# program as the oracle, installs the pinned test packages (no browser is
# downloaded), and runs the tests: the module, the input queue and the
# tests' own checker under node, the page in headless Chromium, and the
# page in Firefox and WebKit (on a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps web-tests </dev/null

echo "== the page, into build-web/site and build-web/TestQueue.html"
start=$(date +%s%N)
cmake --preset web >/dev/null
cmake --build --preset web
echo "built in $((($(date +%s%N) - start) / 1000000)) ms; the module is" \
  "$(stat -c %s build-web/site/testqueue.wasm) bytes, the one-file page" \
  "$(stat -c %s build-web/TestQueue.html) bytes"

echo "== the native program, to compare with"
cmake -S . -B build-web/native -DTESTQUEUE_TESTS=OFF >/dev/null
cmake --build build-web/native --target TestQueue round_events testqueue-judge --parallel 4 >/dev/null

echo "== test packages (pinned in tests/web/package-lock.json)"
bash .ci/npm-ci tests/web

echo "== tests: the module under node, the page in Chromium"
bash .ci/bounded 25 node --test tests/web/module.test.mjs tests/web/modules.test.mjs tests/web/line-queue.test.mjs \
  tests/web/links.test.mjs tests/web/predict.test.mjs \
  tests/web/harness.test.mjs \
  tests/web/browser.test.mjs tests/web/keeping.test.mjs tests/web/judge-report.test.mjs \
  tests/web/judge-overview.test.mjs
echo "== tests: the page in Firefox and in WebKit"
bash .ci/bounded 15 xvfb-run -a node --test tests/web/engines.test.mjs
echo "web page: all tests passed in Chromium, Firefox and WebKit; a screenshot is in" \
  "build-web/screenshot.png"
