#!/usr/bin/env bash
# The Windows installer in one command, on this Debian machine: Qt for
# Windows (scripts/windows-qt.sh: built once, then taken from its cache),
# libsodium for Windows (scripts/windows-sodium.sh, the same way; linked in statically),
# the manual tool for this machine (build-windows/host), the program
# cross-built with MinGW-w64 against that Qt (build-windows/program), and
# CPack's NSIS installer from it. Standard output is the installer's path,
# alone; what happens on the way goes to standard error.
#
# Signed when a code-signing certificate is given: QMG2_SIGN_CERT (PEM) and
# QMG2_SIGN_KEY (its key, PEM), optionally QMG2_SIGN_PASSWORD_FILE (the key's
# password in a file) and QMG2_SIGN_TIMESTAMP (a time-stamping URL); then
# the program, its serial module, the uninstaller and the installer carry
# an Authenticode signature (osslsigncode; packaging/windows/Sign.cmake).
#
# Usage: scripts/windows-installer.sh [jobs, default: nproc]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
started=$SECONDS

./scripts/setup.sh --windows >&2
qt=$(./scripts/windows-qt.sh "$jobs")
sodium=$(./scripts/windows-sodium.sh "$jobs")

# The manuals are made by a tool that runs here: the one of a build for
# this machine, which makes the same PDFs as on Linux.
host=$PWD/build-windows/host
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMG2_BUILD_TESTS=OFF \
  -DQMG2_BUILD_BENCH=OFF >/dev/null
cmake --build "$host" --target qmg2-manual-pdf -j "$jobs" >/dev/null

# Qt's toolchain file finds Qt for Windows and hands on to ours for the compiler.
build=$PWD/build-windows/program
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DQMG2_MINGW_STATIC=OFF \
  -DQMG2_SODIUM_ROOT="$sodium" \
  -DQMG2_BUILD_TESTS=OFF -DQMG2_BUILD_BENCH=OFF \
  -DQMG2_MANUAL_PDF_TOOL="$host/docs/pdf/qmg2-manual-pdf" >/dev/null
cmake --build "$build" -j "$jobs" >&2
rm -f "$build"/QuillmereGen2-*-win64.exe
(cd "$build" && cpack -G NSIS >"$build/cpack.log" 2>&1) ||
  { echo "windows-installer: cpack failed:" >&2; tail -n 20 "$build/cpack.log" >&2; exit 1; }
installer=$(ls "$build"/QuillmereGen2-*-win64.exe)
signed=${QMG2_SIGN_CERT:+, signed with the certificate $QMG2_SIGN_CERT}
echo "windows-installer: $(basename "$installer") in $((SECONDS - started))s${signed}" >&2
echo "$installer"
