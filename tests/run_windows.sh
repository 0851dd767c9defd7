#!/usr/bin/env bash
# The Windows build and its tests, from Linux: installs MinGW-w64 and Wine
# when missing, builds GoogleTest for MinGW from Debian's sources, cross-builds
# TestQueue.exe and the tests with the windows preset, runs the suite under
# Wine (through cmake/wine-run.sh, checked first), and checks that
# TestQueue.exe needs no DLL beyond Windows' own.
#
# Wine's prefix lives in build-windows/wine-prefix. One Wine server is
# started for the whole run, with its output to /dev/null (a server started
# by a test would hold the test's output pipe open), and stopped at the end,
# with every Wine process, whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps windows </dev/null

build=$PWD/build-windows
export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

stop_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
# cmake/wine-run.sh makes a run again when Wine fails on its own way out;
# each such run is named at the end.
export WINE_RUN_LOG=$build/wine-run.log
rm -f "$WINE_RUN_LOG"
report_wine() {
  [ ! -s "$WINE_RUN_LOG" ] || {
    echo "== Wine failed on its way out, and the run was made again:"
    cat "$WINE_RUN_LOG"
  }
}
trap 'report_wine; stop_wine' EXIT
wineserver -p </dev/null >/dev/null 2>&1 || true
echo "== Wine prefix in $WINEPREFIX"
timeout 120 wineboot -i </dev/null >/dev/null 2>&1

googletest=$build/googletest
if [ ! -f "$googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for MinGW, from /usr/src/googletest"
  cmake -S /usr/src/googletest -B "$build/googletest-build" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$googletest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build/googletest-build" --parallel 4 >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

echo "== the Wine wrapper"
bash tests/check_wine_run.sh

echo "== cross-build"
# The tests on, whatever an earlier configure found: a cache from before
# GoogleTest was built would keep them off.
cmake --preset windows -DTESTQUEUE_TESTS=ON
cmake --build --preset windows

echo "== tests under Wine"
ctest --preset windows

echo "== what TestQueue.exe imports"
imports=$(x86_64-w64-mingw32-objdump -p "$build/TestQueue.exe" | awk '/DLL Name:/ {print $3}')
echo "$imports"
# Windows' own DLLs; a MinGW runtime DLL (libstdc++, libgcc, libwinpthread)
# would have to be shipped beside the program.
foreign=$(echo "$imports" | grep -viE '^(kernel32|msvcrt|ucrtbase|advapi32|user32|ntdll)\.dll$|^api-ms-win-' || true)
if [ -n "$foreign" ]; then
  echo "TestQueue.exe needs DLLs that Windows does not have: $foreign"
  exit 1
fi
echo "Windows build: all tests passed under Wine; TestQueue.exe imports only system DLLs"
