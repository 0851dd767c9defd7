#!/usr/bin/env bash
# Checks the release (packaging/release.sh), installing what it needs when
# missing:
# - it is made twice, in two fresh clones of this commit, and the two give
#   the same SHA256SUMS and the same bytes in every file;
# - lintian reports no error and no warning on the .deb;
# - the .deb is installed with apt-get into a clean Debian 12 root
#   (debootstrap --variant=minbase, plus man-db to look for the page), where
#   TestQueue on the PATH runs every session file byte for byte and
#   man -w TestQueue finds its page;
# - the program from the .tar.gz runs every session file byte for byte, the
#   judge beside it passes it, and both manual pages render without a
#   warning; the installed judge passes the installed program too;
# - TestQueue.exe from the .zip does the same under Wine;
# - the one-file page, opened from disk in headless Chromium, gives every
#   typed plain-text session file's output.
# Needs root (or sudo) for the Debian root. debootstrap keeps the packages
# it fetches in ~/.cache/testqueue/debootstrap.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bash .ci/install-deps release-check </dev/null

work=$(mktemp -d)
root=$work/debian-root
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
cleanup() {
  $sudo umount "$root/proc" 2>/dev/null || true
  WINEPREFIX=$work/wine-prefix wineserver -k 2>/dev/null || true
  $sudo rm -rf "$work"
}
trap cleanup EXIT

# Runs every session file through the command given (its input on stdin)
# and compares the output with the .out file.
sessions_run_by() {
  local input name failed=0
  for input in tests/sessions/*.in; do
    name=$(basename "$input" .in)
    if ! "$@" <"$input" >"$work/$name.actual" 2>"$work/$name.errors" ||
      ! cmp -s "$work/$name.actual" "tests/sessions/$name.out" || [ -s "$work/$name.errors" ]; then
      echo "  $name: the output differs from tests/sessions/$name.out, or the run failed"
      failed=1
    fi
  done
  return "$failed"
}

echo "== the release, made twice in fresh clones of $(git rev-parse --short HEAD)"
for copy in first second; do
  git clone -q --no-hardlinks "$repo" "$work/$copy"
  (cd "$work/$copy" && bash packaging/release.sh >"$work/$copy.log" 2>&1) ||
    { tail -n 30 "$work/$copy.log"; exit 1; }
done
dist=$work/first/dist
cat "$dist/SHA256SUMS"
if ! diff "$dist/SHA256SUMS" "$work/second/dist/SHA256SUMS" ||
  ! diff -r "$dist" "$work/second/dist" >/dev/null; then
  echo "the two releases differ"
  exit 1
fi
(cd "$dist" && sha256sum --check --quiet SHA256SUMS)
version=$(sed -n 's/^project(TestQueue VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$dist/testqueue_${version}_amd64.deb
for file in "$deb" "$dist/TestQueue-$version-linux-x86_64.tar.gz" \
  "$dist/TestQueue-$version-windows-x86_64.zip" "$dist/TestQueue-$version-web.zip" \
  "$dist/TestQueue-$version.html"; do
  [ -s "$file" ] || { echo "missing: $file"; exit 1; }
done
echo "identical: both releases give the same $(($(wc -l <"$dist/SHA256SUMS"))) files"

echo "== lintian on the .deb"
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  exit 1
fi
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "lintian: no error, no warning"

echo "== the .deb in a clean Debian 12 root"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/testqueue/debootstrap
mkdir -p "$cache"
$sudo debootstrap --variant=minbase --include=man-db --cache-dir="$cache" bookworm "$root" \
  http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; exit 1; }
$sudo mount -t proc proc "$root/proc"
$sudo cp "$deb" "$root/tmp/"
$sudo chroot "$root" sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  ./$(basename "$deb")" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed() { $sudo chroot "$root" sh -c 'exec TestQueue'; }
sessions_run_by installed
page=$($sudo chroot "$root" man -w TestQueue)
[ "$page" = /usr/share/man/man1/TestQueue.1.gz ] || { echo "man -w TestQueue: $page"; exit 1; }
judge_page=$($sudo chroot "$root" man -w testqueue-judge)
[ "$judge_page" = /usr/share/man/man1/testqueue-judge.1.gz ] ||
  { echo "man -w testqueue-judge: $judge_page"; exit 1; }
# The installed judge grades the installed program. The package brings
# bubblewrap, which a chroot cannot use (its root is no mount point): the
# judge says so and runs with limits only.
$sudo chroot "$root" dpkg -s bubblewrap >/dev/null || { echo "bubblewrap was not installed"; exit 1; }
$sudo chroot "$root" testqueue-judge --random 50 /usr/bin/TestQueue >"$work/judge.log" 2>&1 ||
  { cat "$work/judge.log"; exit 1; }
echo "installed: TestQueue on the PATH runs every session file, testqueue-judge passes it,"
echo "and man -w finds $page and $judge_page"

echo "== the program from the .tar.gz"
tar -C "$work" -xzf "$dist/TestQueue-$version-linux-x86_64.tar.gz"
unpacked=$work/TestQueue-$version-linux-x86_64
sessions_run_by "$unpacked/TestQueue"
"$unpacked/testqueue-judge" --random 50 "$unpacked/TestQueue" >"$work/judge.log" 2>&1 ||
  { cat "$work/judge.log"; exit 1; }
for manual in TestQueue.1 testqueue-judge.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$unpacked/$manual" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || { echo "the manual page $manual: $warnings"; exit 1; }
done
echo "unpacked: it runs every session file, its judge passes it, and both manual pages"
echo "render cleanly"

echo "== TestQueue.exe from the .zip, under Wine"
unzip -q "$dist/TestQueue-$version-windows-x86_64.zip" -d "$work"
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
timeout 120 wineboot -i </dev/null >/dev/null 2>&1
sessions_run_by wine "$work/TestQueue-$version-windows-x86_64/TestQueue.exe"
echo "under Wine: TestQueue.exe runs every session file"

echo "== the one-file page, opened from disk in Chromium"
bash .ci/npm-ci tests/web
TESTQUEUE_SINGLE_FILE=$dist/TestQueue-$version.html TESTQUEUE_NATIVE=$unpacked/TestQueue \
  node --test tests/web/release.test.mjs
echo "release: made the same twice, lintian-clean, and every file runs every session file"
