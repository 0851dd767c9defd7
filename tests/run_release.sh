#!/usr/bin/env bash
# Checks the release (packaging/release.sh), installing what it needs when
# missing:
# - it is made twice, in two fresh clones of this commit, and the two give
#   the same SHA256SUMS and the same bytes in every file; the second is
#   signed with a throwaway key, and the signature verifies; the placeholder
#   maintainer is warned of in one line;
# - the buildinfo names the commit and the versions installed; the source
#   archive is the commit's tree; Built-Using names glibc and GCC;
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
# The second is signed, with a key made for this check alone.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'TestQueue release check <check@invalid>' \
  ed25519 sign never 2>/dev/null
for copy in first second; do
  git clone -q --no-hardlinks "$repo" "$work/$copy"
  key=""
  [ "$copy" = second ] && key=check@invalid
  (cd "$work/$copy" && TESTQUEUE_SIGNING_KEY=$key bash packaging/release.sh >"$work/$copy.log" 2>&1) ||
    { tail -n 30 "$work/$copy.log"; exit 1; }
done
dist=$work/first/dist
cat "$dist/SHA256SUMS"
if ! diff "$dist/SHA256SUMS" "$work/second/dist/SHA256SUMS" ||
  ! diff -r -x SHA256SUMS.asc "$dist" "$work/second/dist" >/dev/null; then
  echo "the two releases differ"
  exit 1
fi
(cd "$dist" && sha256sum --check --quiet SHA256SUMS)
gpg --batch --quiet --verify "$work/second/dist/SHA256SUMS.asc" "$work/second/dist/SHA256SUMS" ||
  { echo "SHA256SUMS.asc does not verify"; exit 1; }
[ ! -e "$dist/SHA256SUMS.asc" ] || { echo "signed without a key"; exit 1; }
[ "$(grep -c 'warning: the package names a placeholder maintainer' "$work/first.log")" -eq 1 ] ||
  { echo "no one-line warning of the placeholder maintainer"; exit 1; }
version=$(sed -n 's/^project(TestQueue VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$dist/testqueue_${version}_$(dpkg --print-architecture).deb
for file in "$deb" "$dist/TestQueue-$version-linux-x86_64.tar.gz" \
  "$dist/TestQueue-$version-windows-x86_64.zip" "$dist/TestQueue-$version-web.zip" \
  "$dist/TestQueue-$version.html" "$dist/TestQueue-$version.tar.gz" \
  "$dist/TestQueue-$version.buildinfo"; do
  [ -s "$file" ] || { echo "missing: $file"; exit 1; }
  grep -q " $(basename "$file")\$" "$dist/SHA256SUMS" || { echo "not in SHA256SUMS: $file"; exit 1; }
done
echo "identical: both releases give the same $(($(wc -l <"$dist/SHA256SUMS"))) files; the signed one verifies"

echo "== what made them, and the source"
buildinfo=$dist/TestQueue-$version.buildinfo
grep -qx "Commit: $(git rev-parse HEAD)" "$buildinfo" || { echo "the buildinfo names another commit"; exit 1; }
for package in libc6-dev "libstdc++-$(g++ -dumpversion | cut -d. -f1)-dev" mingw-w64-x86-64-dev \
  binaryen clang-14; do
  line=$(dpkg-query -W -f=' ${Package} (= ${Version})' "$package")
  grep -qF "$line" "$buildinfo" || { echo "the buildinfo lacks$line"; cat "$buildinfo"; exit 1; }
done
mkdir "$work/source"
tar -C "$work/source" -xzf "$dist/TestQueue-$version.tar.gz"
diff <(git ls-files | sort) <(cd "$work/source/TestQueue-$version" && find . ! -type d | sed 's|^\./||' | sort) ||
  { echo "the source archive is not the commit's tree"; exit 1; }
built_using=$(dpkg-deb -f "$deb" Built-Using)
for source in glibc "gcc-$(g++ -dumpversion | cut -d. -f1)"; do
  case $built_using in
    *"$source (= $(dpkg-query -W -f='${source:Version}' "$(
      [ "$source" = glibc ] && echo libc6-dev || echo "libstdc++-${source#gcc-}-dev")"))"*) ;;
    *) echo "Built-Using lacks $source: $built_using"; exit 1 ;;
  esac
done
echo "the buildinfo names the commit and the packages; the source archive is its tree;"
echo "Built-Using: $built_using"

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
for doc in README.md.gz THIRD-PARTY-NOTICES.gz copyright changelog.gz; do
  [ -s "$root/usr/share/doc/testqueue/$doc" ] || { echo "not installed: $doc"; exit 1; }
done
zgrep -q 'GNU Lesser General Public' "$root/usr/share/doc/testqueue/THIRD-PARTY-NOTICES.gz" ||
  { echo "the installed notices lack glibc's licence"; exit 1; }
echo "installed: TestQueue on the PATH runs every session file, testqueue-judge passes it,"
echo "man -w finds $page and $judge_page, and the notices are in /usr/share/doc/testqueue"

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
{ grep -q 'Running it' "$unpacked/README" &&
  grep -q 'GNU Lesser General Public' "$unpacked/THIRD-PARTY-NOTICES"; } ||
  { echo "the tarball lacks the users' README or the notices"; exit 1; }
echo "unpacked: it runs every session file, its judge passes it, both manual pages render"
echo "cleanly, and it holds a README for users and the notices"

echo "== TestQueue.exe from the .zip, under Wine"
unzip -q "$dist/TestQueue-$version-windows-x86_64.zip" -d "$work"
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
timeout 120 wineboot -i </dev/null >/dev/null 2>&1
sessions_run_by wine "$work/TestQueue-$version-windows-x86_64/TestQueue.exe"
unzipped=$work/TestQueue-$version-windows-x86_64
{ grep -q 'TestQueue.exe' "$unzipped/README.txt" &&
  grep -q 'winpthreads' "$unzipped/THIRD-PARTY-NOTICES.txt"; } ||
  { echo "the zip lacks the users' README or the notices"; exit 1; }
echo "under Wine: TestQueue.exe runs every session file; the zip holds a README for users and"
echo "the notices"

echo "== the one-file page, opened from disk in Chromium"
bash .ci/npm-ci tests/web
TESTQUEUE_SINGLE_FILE=$dist/TestQueue-$version.html TESTQUEUE_NATIVE=$unpacked/TestQueue \
  node --test tests/web/release.test.mjs
echo "release: made the same twice, lintian-clean, and every file runs every session file"
