#!/usr/bin/env bash
# Makes the release files in dist/, from the version in CMakeLists.txt:
#   testqueue_VERSION_amd64.deb         Debian and Ubuntu (CPack)
#   TestQueue-VERSION-linux-x86_64.tar.gz   any Linux: the static program
#                                       and judge, their manual pages,
#                                       README, LICENSE
#   TestQueue-VERSION-windows-x86_64.zip    TestQueue.exe, README.txt, LICENSE.txt
#   TestQueue-VERSION-web.zip           the web page, for any static host
#   TestQueue-VERSION.html              the web page in one file
#   SHA256SUMS                          the checksums of all of them
# installing what it needs when missing. Every file is the same bytes
# whenever and wherever the same commit is released: times come from the
# commit (SOURCE_DATE_EPOCH), archive entries are sorted with fixed owners
# and modes, and nothing records where it was built.
#
# usage: bash packaging/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps program release </dev/null

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
version=$(sed -n 's/^project(TestQueue VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
build=$PWD/build-release
dist=$PWD/dist
rm -rf "$build" "$dist"
mkdir -p "$build" "$dist"
cores=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# Every file and folder below $1 takes the commit's time.
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

# tar.gz of folder $2 (inside $1) as $3: sorted, owned by root, no times
# but the commit's, gzip with no name or time of its own.
make_tar() {
  stamp "$1/$2"
  tar -C "$1" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -cf - "$2" | gzip -9n >"$3"
}

# zip of folder $2 (inside $1) as $3: entries sorted, no extra attributes.
make_zip() {
  stamp "$1/$2"
  (cd "$1" && find "$2" -type f | sort | zip -X -9 -q "$3" -@)
}

echo "== Linux: the static program, its manual page, the .deb"
cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=Release -DTESTQUEUE_TESTS=OFF \
  -DTESTQUEUE_WERROR=ON >/dev/null
cmake --build "$build/linux" --target TestQueue testqueue-judge compressed_pages \
  --parallel "$cores" >/dev/null
(cd "$build/linux" && cpack -B "$build/deb" >/dev/null)
cp "$build/deb/testqueue_${version}_amd64.deb" "$dist/"

linux=TestQueue-$version-linux-x86_64
mkdir -p "$build/$linux"
for component in program judge; do
  cmake --install "$build/linux" --strip --component "$component" --prefix "$build/linux-install" \
    >/dev/null
done
install -m 755 "$build/linux-install/bin/TestQueue" "$build/linux-install/bin/testqueue-judge" \
  "$build/$linux/"
install -m 644 "$build/linux/TestQueue.1" "$build/linux/testqueue-judge.1" README.md LICENSE \
  "$build/$linux/"
make_tar "$build" "$linux" "$dist/$linux.tar.gz"

echo "== Windows: TestQueue.exe, cross-built with the windows preset"
cmake --preset windows -B "$build/windows" -DTESTQUEUE_TESTS=OFF --no-warn-unused-cli >/dev/null
cmake --build "$build/windows" --target TestQueue --parallel "$cores" >/dev/null
windows=TestQueue-$version-windows-x86_64
mkdir -p "$build/$windows"
x86_64-w64-mingw32-strip -o "$build/$windows/TestQueue.exe" "$build/windows/TestQueue.exe"
# Notepad and friends want CRLF line ends.
sed 's/$/\r/' README.md >"$build/$windows/README.txt"
sed 's/$/\r/' LICENSE >"$build/$windows/LICENSE.txt"
chmod 644 "$build/$windows"/*
make_zip "$build" "$windows" "$dist/$windows.zip"

echo "== the web page: the site and the page in one file"
cmake --preset web -B "$build/web" >/dev/null
cmake --build "$build/web" --parallel "$cores" >/dev/null
web=TestQueue-$version-web
cp -r "$build/web/site" "$build/$web"
chmod 644 "$build/$web"/*
make_zip "$build" "$web" "$dist/$web.zip"
install -m 644 "$build/web/TestQueue.html" "$dist/TestQueue-$version.html"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
stamp "$dist"
echo "== dist/, for TestQueue $version (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
(cd "$dist" && ls -l && cat SHA256SUMS)
