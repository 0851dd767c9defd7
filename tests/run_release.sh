#!/usr/bin/env bash
# Checks the release (packaging/release.sh), installing what it needs when
# missing:
# - it is made from a fresh clone of this commit, and again from that
#   release's source archive, unpacked elsewhere, with no git on the PATH:
#   the two give the same bytes in every file, the source archive included;
#   the second is signed with a throwaway key, and the signature verifies;
#   the placeholder maintainer is warned of in one line;
# - a tree with uncommitted changes is refused, with the changes named, in
#   the clone and in the unpacked archive; with --allow-dirty it is
#   released as VERSION+dirty in every file name, in the build record, in
#   testqueue-judge --version and in the source archive, which holds the
#   change;
# - the build record names the commit and the versions installed; the
#   source archive is the commit's tree with its SOURCE-RELEASE; Built-Using
#   names glibc and GCC;
# - every ELF in the .deb and the tarball passes hardening-check, with what
#   a static program hides from it checked in its code instead
#   (packaging/check-hardening.sh), which must fail stand-ins built without
#   a stack guard or without the control-flow mark;
# - every archive and the one-file page carry the notices of what they
#   hold, and only those: wasi-libc's (cloudlibc, musl) and compiler-rt's
#   with the web files alone; the whole texts of the LGPL 2.1 (Linux), the
#   GPL 3 and GCC's runtime exception with the programs, which the .deb's
#   copyright lists; the judge's report schema lies beside its
#   manual page;
# - lintian reports no error and no warning on the .deb;
# - the .deb is installed with apt-get into a clean Debian 12 root
#   (debootstrap --variant=minbase, plus man-db to look for the page), where
#   TestQueue on the PATH runs every session file byte for byte and
#   man -w TestQueue finds its page; there, Gradescope's layout
#   (/autograder/source, submission, results) is built from the guide's
#   setup.sh and run_autograder, and a submission of three files and one of
#   a single file each score full marks in results.json;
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

commit=$(git rev-parse HEAD)
echo "== the release, made from a fresh clone of ${commit:0:7}, then from its source archive"
version=$(sed -n 's/^project(TestQueue VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
git clone -q --no-hardlinks "$repo" "$work/first"
git -C "$work/first" checkout -q "$commit"
(cd "$work/first" && bash packaging/release.sh >"$work/first.log" 2>&1) ||
  { tail -n 30 "$work/first.log"; exit 1; }
dist=$work/first/dist

# A PATH with every program but git.
mkdir "$work/no-git"
for folder in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  [ -d "$folder" ] || continue
  for program in "$folder"/*; do
    # An empty folder leaves the pattern as it is.
    [ -e "$program" ] || [ -L "$program" ] || continue
    name=$(basename "$program")
    [ "$name" = git ] || [ -e "$work/no-git/$name" ] || ln -s "$program" "$work/no-git/$name"
  done
done
mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$dist/TestQueue-$version.tar.gz"
from_archive=$work/unpacked/TestQueue-$version
# The second is signed, with a key made for this check alone.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'TestQueue release check <check@invalid>' \
  ed25519 sign never 2>/dev/null
(cd "$from_archive" && env -u SOURCE_DATE_EPOCH PATH="$work/no-git" TESTQUEUE_SIGNING_KEY=check@invalid \
  bash packaging/release.sh >"$work/second.log" 2>&1) || { tail -n 30 "$work/second.log"; exit 1; }
cat "$dist/SHA256SUMS"
if ! diff "$dist/SHA256SUMS" "$from_archive/dist/SHA256SUMS" ||
  ! diff -r -x SHA256SUMS.asc "$dist" "$from_archive/dist" >/dev/null; then
  echo "the release made from the source archive differs from the clone's"
  exit 1
fi
(cd "$dist" && sha256sum --check --quiet SHA256SUMS)
gpg --batch --quiet --verify "$from_archive/dist/SHA256SUMS.asc" "$from_archive/dist/SHA256SUMS" ||
  { echo "SHA256SUMS.asc does not verify"; exit 1; }
[ ! -e "$dist/SHA256SUMS.asc" ] || { echo "signed without a key"; exit 1; }
[ "$(grep -c 'warning: the package names a placeholder maintainer' "$work/first.log")" -eq 1 ] ||
  { echo "no one-line warning of the placeholder maintainer"; exit 1; }
deb=$dist/testqueue_${version}_$(dpkg --print-architecture).deb
for file in "$deb" "$dist/TestQueue-$version-linux-x86_64.tar.gz" \
  "$dist/TestQueue-$version-windows-x86_64.zip" "$dist/TestQueue-$version-web.zip" \
  "$dist/TestQueue-$version.html" "$dist/TestQueue-$version.tar.gz" \
  "$dist/TestQueue-$version.build-record.txt"; do
  [ -s "$file" ] || { echo "missing: $file"; exit 1; }
  grep -q " $(basename "$file")\$" "$dist/SHA256SUMS" || { echo "not in SHA256SUMS: $file"; exit 1; }
done
echo "identical: the clone's release and the source archive's, made with no git, give the same"
echo "$(($(wc -l <"$dist/SHA256SUMS"))) files; the signed one verifies"

echo "== a tree with uncommitted changes"
# refused DIR PATH WHAT NAME: release.sh in DIR, with PATH, refuses, and
# names NAME.
refused() {
  if (cd "$1" && PATH="$2" bash packaging/release.sh >"$work/refused.log" 2>&1); then
    echo "$3: released all the same"
    exit 1
  fi
  grep -q "refused: the tree has uncommitted changes" "$work/refused.log" && grep -qF "$4" "$work/refused.log" ||
    { cat "$work/refused.log"; echo "$3: refused without naming $4"; exit 1; }
}
sed -i 's/kEmpty = "\.\.\. kenh\\n"/kEmpty = "... KENH\\n"/' "$work/first/src/TestQueueMenu.h"
grep -q 'KENH' "$work/first/src/TestQueueMenu.h" || { echo "the change to be refused was not made"; exit 1; }
refused "$work/first" "$PATH" "a changed file in the clone" src/TestQueueMenu.h
cp "$work/first/src/TestQueueMenu.h" "$from_archive/src/TestQueueMenu.h"
refused "$from_archive" "$work/no-git" "a changed file in the unpacked archive" src/TestQueueMenu.h
touch "$from_archive/src/stray.cpp"
refused "$from_archive" "$work/no-git" "an added file in the unpacked archive" src/stray.cpp
rm "$from_archive/src/stray.cpp"
echo "refused, with the changes named: in the clone, and in the unpacked archive"
# With --allow-dirty, what is released says what it is. (Made from the
# unpacked archive, whose first release was compared already.)
(cd "$from_archive" && PATH="$work/no-git" bash packaging/release.sh --allow-dirty >"$work/dirty.log" 2>&1) ||
  { tail -n 30 "$work/dirty.log"; exit 1; }
dirty=$version+dirty
for file in "testqueue_${dirty}_$(dpkg --print-architecture).deb" "TestQueue-$dirty-linux-x86_64.tar.gz" \
  "TestQueue-$dirty-windows-x86_64.zip" "TestQueue-$dirty-web.zip" "TestQueue-$dirty.html" \
  "TestQueue-$dirty.tar.gz" "TestQueue-$dirty.build-record.txt"; do
  [ -s "$from_archive/dist/$file" ] || { ls "$from_archive/dist"; echo "--allow-dirty made no $file"; exit 1; }
done
grep -qx "Version: $dirty" "$from_archive/dist/TestQueue-$dirty.build-record.txt" &&
  grep -qx "Commit: $commit+dirty" "$from_archive/dist/TestQueue-$dirty.build-record.txt" ||
  { echo "the build record of a dirty release does not say so"; exit 1; }
mkdir "$work/dirty"
tar -C "$work/dirty" -xzf "$from_archive/dist/TestQueue-$dirty-linux-x86_64.tar.gz"
tar -C "$work/dirty" -xzf "$from_archive/dist/TestQueue-$dirty.tar.gz"
[ "$("$work/dirty/TestQueue-$dirty-linux-x86_64/testqueue-judge" --version)" = "testqueue-judge $dirty" ] ||
  { echo "testqueue-judge --version does not say $dirty"; exit 1; }
printf '0\n1\n9\n' | "$work/dirty/TestQueue-$dirty-linux-x86_64/TestQueue" | grep -q 'KENH' ||
  { echo "the dirty release's program is not the changed one"; exit 1; }
cmp -s "$work/dirty/TestQueue-$dirty/src/TestQueueMenu.h" "$from_archive/src/TestQueueMenu.h" &&
  grep -qx "Version: $dirty" "$work/dirty/TestQueue-$dirty/SOURCE-RELEASE" ||
  { echo "the dirty release's source archive does not hold the change"; exit 1; }
echo "--allow-dirty: released as $dirty, in its file names, its build record, the judge's version,"
echo "the program and its source archive"

echo "== what made them, and the source"
record=$dist/TestQueue-$version.build-record.txt
grep -qx "Commit: $commit" "$record" || { echo "the build record names another commit"; exit 1; }
for package in libc6-dev "libstdc++-$(g++ -dumpversion | cut -d. -f1)-dev" mingw-w64-x86-64-dev \
  binaryen clang-14; do
  line=$(dpkg-query -W -f=' ${Package} (= ${Version})' "$package")
  grep -qF "$line" "$record" || { echo "the build record lacks$line"; cat "$record"; exit 1; }
done
source_tree=$work/unpacked/TestQueue-$version
diff <({ git ls-tree -r --name-only "$commit"; echo SOURCE-RELEASE; } | sort) \
  <(tar -tzf "$dist/TestQueue-$version.tar.gz" | grep -v '/$' | sed "s|^TestQueue-$version/||" | sort) ||
  { echo "the source archive is not the commit's tree"; exit 1; }
grep -qx "Commit: $commit" "$source_tree/SOURCE-RELEASE" ||
  { echo "SOURCE-RELEASE names another commit"; exit 1; }
built_using=$(dpkg-deb -f "$deb" Built-Using)
for source in glibc "gcc-$(g++ -dumpversion | cut -d. -f1)"; do
  case $built_using in
    *"$source (= $(dpkg-query -W -f='${source:Version}' "$(
      [ "$source" = glibc ] && echo libc6-dev || echo "libstdc++-${source#gcc-}-dev")"))"*) ;;
    *) echo "Built-Using lacks $source: $built_using"; exit 1 ;;
  esac
done
echo "the build record names the commit and the packages; the source archive is its tree;"
echo "Built-Using: $built_using"

echo "== hardening: every ELF in the .deb and the tarball"
mkdir "$work/deb-files" "$work/tar-files"
dpkg-deb -x "$deb" "$work/deb-files"
tar -C "$work/tar-files" -xzf "$dist/TestQueue-$version-linux-x86_64.tar.gz"
elves=$(find "$work/deb-files" "$work/tar-files" -type f -exec sh -c \
  'head -c 4 "$1" | grep -q "ELF" && echo "$1"' sh {} \; | sort)
[ "$(echo "$elves" | wc -l)" -eq 4 ] || { echo "not the four programs: $elves"; exit 1; }
# The check itself, on static stand-ins of the project's own: it must pass
# one built with a stack guard and the control-flow mark, and fail one
# without either.
hardening_stand_in() { # name, then the compiler's flags
  local name=$1 dir=$work/hardening/$1
  shift
  mkdir -p "$dir"
  printf '%s\n' '#include <stdio.h>' '#include <string.h>' \
    'int copy_in(const char *s) { char b[64]; strcpy(b, s); return printf("%s\n", b); }' \
    'int main(int argc, char **argv) { return copy_in(argc > 1 ? argv[1] : "x") < 0; }' >"$dir/$name.c"
  cc -O2 -D_FORTIFY_SOURCE=2 "$@" -c "$dir/$name.c" -o "$dir/$name.o"
  ar rcs "$dir/libtestqueue_stand_in.a" "$dir/$name.o"
  cc -static -Wl,-z,relro,-z,now "$dir/$name.o" -o "$dir/$name"
}
hardening_stand_in guarded -fstack-protector-strong -fcf-protection
hardening_stand_in unguarded -fno-stack-protector -fcf-protection
hardening_stand_in unmarked -fstack-protector-strong -fcf-protection=none
bash packaging/check-hardening.sh "$work/hardening/guarded" "$work/hardening/guarded/guarded" >/dev/null ||
  { echo "the hardening check fails a program with a stack guard and the control-flow mark"; exit 1; }
for name in unguarded unmarked; do
  ! bash packaging/check-hardening.sh "$work/hardening/$name" "$work/hardening/$name/$name" >/dev/null ||
    { echo "the hardening check passes a static program that is $name"; exit 1; }
done
echo "the hardening check passes a hardened stand-in, and fails one without a stack guard or the mark"
# shellcheck disable=SC2086 # one word per file
bash packaging/check-hardening.sh "$work/first/build-release/linux" $elves
echo "hardened: $(echo "$elves" | wc -l) programs"

echo "== the notices in every archive, and the page's"
mkdir "$work/web-files" "$work/windows-files"
unzip -q "$dist/TestQueue-$version-web.zip" -d "$work/web-files"
unzip -q "$dist/TestQueue-$version-windows-x86_64.zip" -d "$work/windows-files"
web_notices=$work/web-files/TestQueue-$version-web/THIRD-PARTY-NOTICES.txt
[ -s "$work/web-files/TestQueue-$version-web/LICENSE.txt" ] || { echo "the web zip has no LICENSE.txt"; exit 1; }
for text in "libc-bottom-half/cloudlibc/src/libc/sys/uio/writev.c" \
  "libc-bottom-half/cloudlibc/src/libc/unistd/close.c" "from musl, under the MIT licence" \
  "compiler-rt" "Redistributions in binary form must reproduce" "Apache License" \
  "LLVM Exceptions"; do
  grep -qF "$text" "$web_notices" || { echo "the web notices lack: $text"; exit 1; }
done
page_notices=$(mktemp)
node -e 'const t = require("fs").readFileSync(process.argv[1], "utf8");
  const m = t.match(/<summary[^>]*>Licences<\/summary>\s*<pre class="licence-texts"[^>]*>([^]*?)<\/pre>/);
  if (!m) process.exit(1);
  process.stdout.write(m[1].replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&"));' \
  "$dist/TestQueue-$version.html" >"$page_notices" || { echo "the one-file page has no Licences part"; exit 1; }
cmp -s "$page_notices" <(cat "$work/web-files/TestQueue-$version-web/LICENSE.txt" <(echo) <(echo) "$web_notices") ||
  { echo "the one-file page's Licences are not the web zip's notices"; exit 1; }
rm -f "$page_notices"
for notices in "$work/tar-files/TestQueue-$version-linux-x86_64/THIRD-PARTY-NOTICES" \
  "$work/windows-files/TestQueue-$version-windows-x86_64/THIRD-PARTY-NOTICES.txt"; do
  ! grep -qiE 'wasi-libc|cloudlibc|musl' "$notices" || { echo "$notices names the web page's libraries"; exit 1; }
done
# The whole texts of the licences the static programs' libraries ask for,
# not only a path that other systems lack.
has_licences() { # notices-file licence-heading...
  local notices=$1 heading
  shift
  for heading in "$@"; do
    grep -qF "$heading" "$notices" || { echo "$notices lacks the text of: $heading"; return 1; }
  done
}
gcc_runtime=("GNU GENERAL PUBLIC LICENSE" "Version 3, 29 June 2007" "GCC RUNTIME LIBRARY EXCEPTION")
zcat "$work/deb-files/usr/share/doc/testqueue/THIRD-PARTY-NOTICES.gz" >"$work/deb-notices"
for notices in "$work/tar-files/TestQueue-$version-linux-x86_64/THIRD-PARTY-NOTICES" "$work/deb-notices"; do
  has_licences "$notices" "${gcc_runtime[@]}" "GNU LESSER GENERAL PUBLIC LICENSE" \
    "Version 2.1, February 1999"
done
has_licences "$work/windows-files/TestQueue-$version-windows-x86_64/THIRD-PARTY-NOTICES.txt" \
  "${gcc_runtime[@]}"
grep -q '^License: LGPL-2.1+' "$work/deb-files/usr/share/doc/testqueue/copyright" &&
  grep -q '^License: GPL-3+ with GCC-exception-3.1 exception' \
    "$work/deb-files/usr/share/doc/testqueue/copyright" ||
  { echo "the .deb's copyright does not list glibc's and the GCC runtime's licences"; exit 1; }
echo "notices: the tarball's, the .deb's and the zip's hold the whole LGPL 2.1 (not the zip's),"
echo "GPL 3 and GCC Runtime Library Exception; the .deb's copyright lists them"
schema=$work/tar-files/TestQueue-$version-linux-x86_64/testqueue-judge-report.schema.json
[ -s "$work/tar-files/TestQueue-$version-linux-x86_64/testqueue-judge.1" ] &&
  python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$schema" &&
  [ -s "$work/deb-files/usr/share/doc/testqueue/testqueue-judge-report.schema.json" ] &&
  grep -q 'testqueue\\-judge\\-report.schema.json' "$work/tar-files/TestQueue-$version-linux-x86_64/testqueue-judge.1" ||
  { echo "the judge's report schema is not beside its manual page, or the page does not name it"; exit 1; }
echo "notices: the web zip and the one-file page carry wasi-libc's, musl's and compiler-rt's; the"
echo "Linux and Windows ones do not name them; the report schema lies beside the judge's manual page"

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
echo "== Gradescope's autograder, from the guide, in the same root"
$sudo mkdir -p "$root/autograder/source" "$root/autograder/submission" "$root/autograder/results"
$sudo cp docs/gradescope/setup.sh docs/gradescope/run_autograder "$deb" "$root/autograder/source/"
$sudo chroot "$root" sh /autograder/source/setup.sh >"$work/setup.log" 2>&1 ||
  { tail -n 20 "$work/setup.log"; exit 1; }
student=tests/judge/students/student.c
# Runs the autograder on what the submission folder holds, which must get
# full marks: the results' score is the sum of its tests' max_score.
graded_by_gradescope() {
  local layout=$1
  $sudo chroot "$root" sh -c 'rm -rf /autograder/results/*'
  $sudo chroot "$root" sh /autograder/source/run_autograder >"$work/gradescope.log" 2>&1 ||
    { echo "run_autograder failed for $layout:"; cat "$work/gradescope.log"; exit 1; }
  awk -v layout="$layout" '
    /^  "score": / { score = $2 + 0 }
    /^      "max_score": / { full += $2 + 0 }
    END { if (full == 0 || score != full) { print layout ": scored " score " of " full; exit 1 } }
  ' "$root/autograder/results/results.json" || { cat "$work/gradescope.log"; exit 1; }
  $sudo chroot "$root" sh -c 'rm -rf /autograder/submission/*'
}
# Three files: the queue, its header, and a main of its own.
sed 's/^int main(void)/int run_menu(void)/' "$student" | $sudo tee "$root/autograder/submission/queue.c" >/dev/null
printf 'int run_menu(void);\n' | $sudo tee "$root/autograder/submission/queue.h" >/dev/null
printf '#include "queue.h"\nint main(void) { return run_menu(); }\n' |
  $sudo tee "$root/autograder/submission/main.c" >/dev/null
graded_by_gradescope "three files"
echo "Gradescope: a submission of three files gets full marks"
$sudo cp "$student" "$root/autograder/submission/queue.c"
graded_by_gradescope "one file"
echo "Gradescope: a submission of one file gets full marks"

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
echo "release: the same from the clone and from its source archive, hardened, lintian-clean, and every"
echo "file runs every session file"
