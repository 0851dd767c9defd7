#!/usr/bin/env bash
# Makes the release files in dist/, from the version in CMakeLists.txt:
#   testqueue_VERSION_ARCH.deb          Debian and Ubuntu (CPack), for this
#                                       machine's architecture
#   TestQueue-VERSION-linux-x86_64.tar.gz   any Linux: the static program
#                                       and judge, their manual pages, a
#                                       README for users, LICENSE,
#                                       THIRD-PARTY-NOTICES
#   TestQueue-VERSION-windows-x86_64.zip    TestQueue.exe, README.txt,
#                                       LICENSE.txt, THIRD-PARTY-NOTICES.txt
#   TestQueue-VERSION-web.zip           the web page, for any static host
#   TestQueue-VERSION.html              the web page in one file
#   TestQueue-VERSION.tar.gz            the source: the commit's tree
#   TestQueue-VERSION.buildinfo         the exact versions of the packages
#                                       that went into the files
#   SHA256SUMS                          the checksums of all of them
#   SHA256SUMS.asc                      its signature, when
#                                       TESTQUEUE_SIGNING_KEY names a gpg key
# installing what it needs when missing. The same commit, built with the
# same versions of those packages, gives the same bytes: times come from
# the commit (SOURCE_DATE_EPOCH), archive entries are sorted with fixed
# owners and modes, and nothing records where it was built.
#
# usage: [TESTQUEUE_MAINTAINER='Name <mail>'] [TESTQUEUE_SIGNING_KEY=KEY]
#        bash packaging/release.sh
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

# The packages that go into the release files: compilers, C and C++
# libraries, MinGW-w64, clang's WebAssembly parts, Binaryen, and the tools
# that pack them.
release_packages() {
  local gcc_major
  gcc_major=$(g++ -dumpversion | cut -d. -f1)
  echo "g++-$gcc_major gcc-$gcc_major cpp-$gcc_major libgcc-$gcc_major-dev libstdc++-$gcc_major-dev" \
    "libc6 libc6-dev linux-libc-dev binutils binutils-x86-64-linux-gnu" \
    "g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-base" \
    "mingw-w64-x86-64-dev mingw-w64-common binutils-mingw-w64-x86-64" \
    "clang-14 lld lld-14 llvm-14 libclang-common-14-dev wasi-libc libc++-14-dev-wasm32" \
    "libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 binaryen nodejs" \
    "cmake make dpkg git gzip tar zip"
}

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

maintainer=${TESTQUEUE_MAINTAINER:-}
if [ -z "$maintainer" ]; then
  echo "warning: the package names a placeholder maintainer; set TESTQUEUE_MAINTAINER='Name <mail>' before publishing it" >&2
fi

echo "== Linux: the static program and judge, their manual pages, the .deb"
cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=Release -DTESTQUEUE_TESTS=OFF \
  -DTESTQUEUE_WERROR=ON ${maintainer:+"-DTESTQUEUE_MAINTAINER=$maintainer"} >/dev/null
cmake --build "$build/linux" --target TestQueue testqueue-judge compressed_pages \
  --parallel "$cores" >/dev/null
(cd "$build/linux" && cpack -B "$build/deb" >/dev/null)
deb=testqueue_${version}_$(dpkg --print-architecture).deb
# The static programs hold glibc and GCC's runtime: Built-Using names the
# sources they came from (CPack has no field for it), and dpkg-deb builds
# the package again with it, its times the commit's.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})\n' libc6-dev \
  "libstdc++-$(g++ -dumpversion | cut -d. -f1)-dev" | paste -sd, - | sed 's/,/, /g')
rm -rf "$build/deb-tree"
dpkg-deb -R "$build/deb/$deb" "$build/deb-tree"
sed -i "/^Architecture:/a Built-Using: $built_using" "$build/deb-tree/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz -b "$build/deb-tree" "$dist/$deb" >/dev/null

linux=TestQueue-$version-linux-x86_64
mkdir -p "$build/$linux"
for component in program judge; do
  cmake --install "$build/linux" --strip --component "$component" --prefix "$build/linux-install" \
    >/dev/null
done
install -m 755 "$build/linux-install/bin/TestQueue" "$build/linux-install/bin/testqueue-judge" \
  "$build/$linux/"
install -m 644 "$build/linux/TestQueue.1" "$build/linux/testqueue-judge.1" LICENSE \
  "$build/linux/THIRD-PARTY-NOTICES" "$build/$linux/"
install -m 644 "$build/linux/README-download.txt" "$build/$linux/README"
make_tar "$build" "$linux" "$dist/$linux.tar.gz"

echo "== Windows: TestQueue.exe, cross-built with the windows preset"
cmake --preset windows -B "$build/windows" -DTESTQUEUE_TESTS=OFF --no-warn-unused-cli >/dev/null
cmake --build "$build/windows" --target TestQueue --parallel "$cores" >/dev/null
windows=TestQueue-$version-windows-x86_64
mkdir -p "$build/$windows"
x86_64-w64-mingw32-strip -o "$build/$windows/TestQueue.exe" "$build/windows/TestQueue.exe"
# Notepad and friends want CRLF line ends.
sed 's/$/\r/' "$build/windows/README-download.txt" >"$build/$windows/README.txt"
sed 's/$/\r/' LICENSE >"$build/$windows/LICENSE.txt"
sed 's/$/\r/' "$build/windows/THIRD-PARTY-NOTICES" >"$build/$windows/THIRD-PARTY-NOTICES.txt"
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

echo "== the source, and what made the files"
git archive --format=tar --prefix="TestQueue-$version/" HEAD | gzip -9n >"$dist/TestQueue-$version.tar.gz"
{
  echo "Source: TestQueue $version"
  echo "Commit: $(git rev-parse HEAD)"
  echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
  echo "Build-Architecture: $(dpkg --print-architecture)"
  echo "Installed-Build-Depends:"
  # Every package whose files go into a release file, or that makes one.
  for package in $(release_packages); do
    dpkg-query -W -f=' ${Package} (= ${Version}),\n' "$package" 2>/dev/null ||
      echo " $package (not installed),"
  done | sed '$ s/,$//'
} >"$dist/TestQueue-$version.buildinfo"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
if [ -n "${TESTQUEUE_SIGNING_KEY:-}" ]; then
  gpg --batch --yes --local-user "$TESTQUEUE_SIGNING_KEY" --armor --detach-sign \
    --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
fi
stamp "$dist"
echo "== dist/, for TestQueue $version (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
(cd "$dist" && ls -l && cat SHA256SUMS)
