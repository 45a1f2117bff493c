#!/usr/bin/env bash
# Qt for 64-bit Windows, cross-built with MinGW-w64 from Debian's own source
# package of qtbase (the version of the installed qt6-base-dev, whose moc, rcc
# and uic the cross build uses as its host tools). Only what the program
# needs: Core, Gui (with the PDF writer), Widgets, Network (the raise
# channel's local socket) and the Windows platform plugin; no examples, no
# tests. What the +dfsg source cannot build stays off (the tablet support,
# whose third-party header is removed). OpenGL stays on: the Windows platform
# plugin of 6.4 does not build without it (and direct2d is its other half).
#
# The result is cached outside the clone, in
#   ${QMG2_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-gen2/qt-windows}/KEY
# where KEY is the Qt package version and a hash of the configure options and
# the toolchain file: a second run with the same inputs reuses it. One line
# on standard error says which; standard output is the install folder (for
# CMAKE_PREFIX_PATH), alone.  Usage: scripts/windows-qt.sh [jobs, default: nproc]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
jobs=${1:-$(nproc)}
started=$SECONDS

./scripts/setup.sh --windows >&2

toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%+*}
upstream=${upstream%%-*}

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQMG2_MINGW_STATIC=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_testlib=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=ON
  -DFEATURE_freetype=ON
  -DFEATURE_system_freetype=OFF
  -DFEATURE_harfbuzz=ON
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_openssl=OFF
  -DFEATURE_jpeg=OFF
)
key=$version-$( (printf '%s\n' "${options[@]}"; cat "$toolchain") | sha256sum | cut -c1-16)
cache=${QMG2_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-gen2/qt-windows}
install=$cache/$key

if qmg2_cached_build_ready windows-qt "Qt $upstream" "$install" lib/cmake/Qt6/Qt6Config.cmake; then
  echo "$install"
  exit 0
fi

# The source of exactly the installed version.
work=$cache/$key.build
src=$(qmg2_debian_source windows-qt qt6-base "$version" "$work")

cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$install.tmp" "${options[@]}" >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log" >&2; echo "windows-qt: configure failed ($work/configure.log)" >&2; exit 1; }
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { grep -m 20 -B 2 -A 8 -E 'error|FAILED' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
    echo "windows-qt: build failed ($work/build.log)" >&2; exit 1; }
rm -rf "$install.tmp"
cmake --install "$work/build" >"$work/install.log" 2>&1
# Installed under its final name only when complete: an interrupted build is never reused.
rm -rf "$install"
mv "$install.tmp" "$install"
rm -rf "$work"
echo "windows-qt: built Qt $upstream for Windows in $((SECONDS - started))s (cached in $install)" >&2
echo "$install"
