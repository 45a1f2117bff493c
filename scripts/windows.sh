#!/usr/bin/env bash
# The layers below Qt for 64-bit Windows: cross-builds them with MinGW-w64
# (build-windows/, without Qt) and runs every test suite that they have under
# Wine, through CTest (the toolchain file makes Wine CTest's emulator).
# Installs MinGW-w64 and Wine when they are missing (scripts/setup.sh), builds GoogleTest
# from Debian's sources (/usr/src/googletest) with the same toolchain, once, and takes
# libsodium for Windows from scripts/windows-sodium.sh (built once, then cached).
# Wine runs in a prefix of its own (build-windows/wineprefix), without a
# display and without asking anything. Exit code 0 only when every test
# passed.  Usage: scripts/windows.sh [jobs, default: the number of CPUs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
started=$SECONDS

./scripts/setup.sh --windows
# libsodium for Windows: built once from its Debian source, then taken from its cache.
sodium=$(./scripts/windows-sodium.sh "$jobs")

toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
build=$PWD/build-windows
gtest=$build/googletest

# GoogleTest for Windows, from the sources of the installed Debian package;
# rebuilt when that package changes.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ "$(cat "$gtest/version" 2>/dev/null)" != "$gtest_version" ]; then
  rm -rf "$gtest"
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" -DBUILD_GMOCK=ON \
    -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
  echo "$gtest_version" >"$gtest/version"
fi

# Wine: a prefix of its own, no desktop integration, no dialogs (no Mono or
# Gecko installers), no display; its chatter off.
export WINEPREFIX=$build/wineprefix
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all
# Wine stores a Windows file name in the Unix locale's encoding: without a
# UTF-8 locale (a bare machine has none set) names outside ASCII cannot be
# made at all. C.UTF-8 is always there (libc6).
export LC_ALL=C.UTF-8
wineserver=/usr/lib/wine/wineserver64
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  prefix_started=$SECONDS
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "windows: could not create the Wine prefix $WINEPREFIX"; exit 1; }
  echo "windows: Wine prefix created in $((SECONDS - prefix_started))s"
fi
# One server for all tests, kept until the end (otherwise every test that
# finds none starts its own, which costs a second or more each).
"$wineserver" -p 2>/dev/null || true # already running is fine
/usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1 # starts the prefix's services once
trap '"$wineserver" -k 2>/dev/null || true' EXIT

cmake -S . -B "$build/tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGTest_DIR="$gtest/install/lib/cmake/GTest" -DQMG2_SODIUM_ROOT="$sodium" -DQMG2_WITH_QT=OFF -DQMG2_BUILD_BENCH=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh" >/dev/null
cmake --build "$build/tree" -j "$jobs"
status=0
ctest --test-dir "$build/tree" -j "$jobs" --output-on-failure || status=$?

echo "windows: done in $((SECONDS - started))s"
exit $status
