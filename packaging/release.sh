#!/usr/bin/env bash
# Makes the release files in dist/, from the version in CMakeLists.txt:
#   testqueue_VERSION_ARCH.deb          Debian and Ubuntu (CPack), for this
#                                       machine's architecture
#   TestQueue-VERSION-linux-x86_64.tar.gz   any Linux: the static program
#                                       and judge, their manual pages, the
#                                       judge's report schema, a README for
#                                       users, LICENSE, THIRD-PARTY-NOTICES
#   TestQueue-VERSION-windows-x86_64.zip    TestQueue.exe, README.txt,
#                                       LICENSE.txt, THIRD-PARTY-NOTICES.txt
#   TestQueue-VERSION-web.zip           the web page, for any static host,
#                                       with LICENSE.txt and
#                                       THIRD-PARTY-NOTICES.txt
#   TestQueue-VERSION.html              the web page in one file, its
#                                       licences in a fold-out part
#   TestQueue-VERSION.tar.gz            the source: every file of the tree,
#                                       and SOURCE-RELEASE, which names the
#                                       commit, its time and each file's
#                                       checksum
#   TestQueue-VERSION.build-record.txt  the exact versions of the packages
#                                       that went into the files
#   SHA256SUMS                          the checksums of all of them
#   SHA256SUMS.asc                      its signature, when
#                                       TESTQUEUE_SIGNING_KEY names a gpg key
# installing what it needs when missing. The same commit, built with the
# same versions of those packages, gives the same bytes: times come from
# the commit (SOURCE_DATE_EPOCH), archive entries are sorted with fixed
# owners and modes, and nothing records where it was built.
#
# It runs in a git clone, or in the unpacked source archive, with no git:
# there SOURCE-RELEASE gives the commit and its time, and the release made
# is the same, byte for byte, as the one made from the clone.
#
# A tree with uncommitted changes (in a clone: anything git status shows;
# in an unpacked archive: any file that differs from SOURCE-RELEASE) is
# refused, with the changes named. With --allow-dirty it is released as
# VERSION+dirty, in every file name and in what the files say of
# themselves, and the source archive holds the tree as it is.
#
# usage: [TESTQUEUE_MAINTAINER='Name <mail>'] [TESTQUEUE_SIGNING_KEY=KEY]
#        bash packaging/release.sh [--allow-dirty]
set -euo pipefail
cd "$(dirname "$0")/.."
allow_dirty=0
for arg; do
  case $arg in
    --allow-dirty) allow_dirty=1 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "release.sh: unknown argument $arg (usage: release.sh [--allow-dirty])" >&2
      exit 2
      ;;
  esac
done
bash .ci/install-deps program release </dev/null

export TZ=UTC LC_ALL=C
umask 022
base_version=$(sed -n 's/^project(TestQueue VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
version=$base_version
build=$PWD/build-release
dist=$PWD/dist

# Lists the tree's files (NUL-separated on stdin) as SOURCE-RELEASE does:
# a line each, sorted, "MODE SHA256 PATH", MODE 644, 755 or link (whose
# checksum is that of where it points).
list_tree() {
  local path
  while IFS= read -r -d '' path; do
    if [ -L "$path" ]; then
      printf 'link %s %s\n' "$(readlink "$path" | tr -d '\n' | sha256sum | cut -d' ' -f1)" "$path"
    elif [ -x "$path" ]; then
      printf '755 %s %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
    else
      printf '644 %s %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
    fi
  done | sort
}

# Where the source comes from, and how it differs from what was committed.
tree_files=$(mktemp)
trap 'rm -f "$tree_files"' EXIT
if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  commit=$(git rev-parse HEAD)
  epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
  changes=$(git status --porcelain --untracked-files=all)
  # What is there now: tracked files not deleted, and untracked ones that
  # are not ignored.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' path; do
      if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
    done >"$tree_files"
elif [ -f SOURCE-RELEASE ]; then
  released_version=$(sed -n 's/^Version: //p' SOURCE-RELEASE)
  case $released_version in
    "$version" | "$version"+*) ;;
    *)
      echo "release.sh: SOURCE-RELEASE is of version $released_version, CMakeLists.txt of $version" >&2
      exit 1
      ;;
  esac
  version=$released_version
  commit=$(sed -n 's/^Commit: //p' SOURCE-RELEASE)
  epoch=${SOURCE_DATE_EPOCH:-$(sed -n 's/^Source-Date-Epoch: //p' SOURCE-RELEASE)}
  # Every file but what builds and releases make, and the record itself.
  find . \( -path ./dist -o -path './build*' -o -path ./out -o -name node_modules \) -prune -o \
    \( -type f -o -type l \) ! -path ./SOURCE-RELEASE -printf '%P\0' >"$tree_files"
  changes=$(diff <(sed -n '/^Files:$/,$p' SOURCE-RELEASE | sed 1d) <(list_tree <"$tree_files") |
    sed -n 's/^< [^ ]* [^ ]* /  changed or missing: /p; s/^> [^ ]* [^ ]* /  changed or added: /p' |
    sort -u || true)
else
  echo "release.sh: this is neither a git clone nor an unpacked source archive (no SOURCE-RELEASE)" >&2
  exit 1
fi
if [ -n "$changes" ]; then
  if [ "$allow_dirty" -eq 0 ]; then
    echo "release.sh: refused: the tree has uncommitted changes:" >&2
    echo "$changes" >&2
    echo "Commit them, or release them as $version+dirty with --allow-dirty." >&2
    exit 1
  fi
  case $version in *+dirty) ;; *) version=$version+dirty ;; esac
  case $commit in *+dirty) ;; *) commit=$commit+dirty ;; esac
  echo "warning: releasing uncommitted changes as $version" >&2
fi
suffix=${version#"$base_version"}
export SOURCE_DATE_EPOCH=$epoch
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
    "cmake make dpkg dpkg-dev gzip tar zip"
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
# With Debian's hardening flags, as its own packages are built, on top of
# the build's own (cmake/Hardening.cmake). CMake reads no CPPFLAGS: they go
# in front of CXXFLAGS.
deb_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
CXXFLAGS="$(deb_flags CPPFLAGS) $(deb_flags CXXFLAGS)" LDFLAGS="$(deb_flags LDFLAGS)" \
  cmake -S . -B "$build/linux" \
  -DCMAKE_BUILD_TYPE=Release -DTESTQUEUE_TESTS=OFF -DTESTQUEUE_WERROR=ON \
  "-DTESTQUEUE_VERSION_SUFFIX=$suffix" ${maintainer:+"-DTESTQUEUE_MAINTAINER=$maintainer"} >/dev/null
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
  "$build/linux/THIRD-PARTY-NOTICES" docs/testqueue-judge-report.schema.json "$build/$linux/"
install -m 644 "$build/linux/README-download.txt" "$build/$linux/README"
make_tar "$build" "$linux" "$dist/$linux.tar.gz"

echo "== Windows: TestQueue.exe, cross-built with the windows preset"
cmake --preset windows -B "$build/windows" -DTESTQUEUE_TESTS=OFF "-DTESTQUEUE_VERSION_SUFFIX=$suffix" \
  --no-warn-unused-cli >/dev/null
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
cmake --preset web -B "$build/web" "-DTESTQUEUE_VERSION_SUFFIX=$suffix" --no-warn-unused-cli >/dev/null
cmake --build "$build/web" --parallel "$cores" >/dev/null
web=TestQueue-$version-web
cp -r "$build/web/site" "$build/$web"
chmod 644 "$build/$web"/*
make_zip "$build" "$web" "$dist/$web.zip"
install -m 644 "$build/web/TestQueue.html" "$dist/TestQueue-$version.html"

echo "== the source, and what made the files"
# The tree as it is, with SOURCE-RELEASE, its modes those git gives.
source=TestQueue-$version
mkdir -p "$build/source/$source"
tar -C . --null -T "$tree_files" -cf - | tar -C "$build/source/$source" -xf -
find "$build/source/$source" -type d -exec chmod 755 {} +
find "$build/source/$source" -type f -perm -u+x -exec chmod 755 {} +
find "$build/source/$source" -type f ! -perm -u+x -exec chmod 644 {} +
{
  echo "Version: $version"
  echo "Commit: $commit"
  echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
  echo "Files:"
  (cd "$build/source/$source" && list_tree <"$tree_files")
} >"$build/source/$source/SOURCE-RELEASE"
make_tar "$build/source" "$source" "$dist/$source.tar.gz"
{
  echo "Source: TestQueue"
  echo "Version: $version"
  echo "Commit: $commit"
  echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
  echo "Build-Architecture: $(dpkg --print-architecture)"
  echo "Installed-Build-Depends:"
  # Every package whose files go into a release file, or that makes one.
  for package in $(release_packages); do
    dpkg-query -W -f=' ${Package} (= ${Version}),\n' "$package" 2>/dev/null ||
      echo " $package (not installed),"
  done | sed '$ s/,$//'
} >"$dist/TestQueue-$version.build-record.txt"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
if [ -n "${TESTQUEUE_SIGNING_KEY:-}" ]; then
  gpg --batch --yes --local-user "$TESTQUEUE_SIGNING_KEY" --armor --detach-sign \
    --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
fi
stamp "$dist"
echo "== dist/, for TestQueue $version (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
(cd "$dist" && ls -l && cat SHA256SUMS)
