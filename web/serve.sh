#!/usr/bin/env bash
# Builds the web page (installing clang's WebAssembly target and node when
# missing) and serves it on http://127.0.0.1:PORT/ (8000 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps web </dev/null
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
exec node web/serve.mjs build-web/site "${1:-8000}"
