#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds, and runs the whole
# test suite: once in the normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the layers below Qt cross-built for Windows
# under Wine, then the whole program's Windows installer, used under Wine;
# then builds and checks the Debian package and runs the fuzz targets. Exit
# code 0 only when everything passed.
set -euo pipefail
cd "$(dirname "$0")"
# Everything: building, the suites, the demo's tools, Windows, the package.
./scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset asan -j "$jobs"

# The layers below Qt built for Windows (MinGW-w64), their suites under Wine.
./scripts/windows.sh "$jobs"

# The whole program for Windows: Qt for Windows (built once, then taken from
# its cache outside the clone), the program and its installer; then, under
# Wine, installed, started, connected to the simulator on COM1, calibrated,
# quit and uninstalled.
# Signed as a release is, with a code-signing certificate made for this run
# alone (openssl), against which the check verifies the signatures.
sign=$(mktemp -d)
trap 'rm -rf "$sign"' EXIT
openssl req -x509 -newkey rsa:3072 -nodes -days 1 -keyout "$sign/key.pem" -out "$sign/cert.pem" \
  -subj "/CN=Quillmere Gen2 throw-away test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
installer=$(QMG2_SIGN_CERT=$sign/cert.pem QMG2_SIGN_KEY=$sign/key.pem ./scripts/windows-installer.sh "$jobs")
QMG2_SIGN_CERT=$sign/cert.pem ./scripts/windows-check.sh "$installer" build build-windows/check

# The Debian package, checked as Debian checks one: lintian (pedantic; no
# error or warning), and the desktop entry and AppStream metadata as the
# package installs them.
deb=$(./scripts/package.sh | tail -n 1)
lintian --pedantic --display-info --fail-on error,warning "$deb"
# Control-flow protection (-fcf-protection=full): every object of the
# package's build carries the compiler's IBT and SHSTK marks, and every
# binary its indirect-branch landing pads. The linked files cannot carry the
# marks themselves: Debian 12's C start files (Scrt1.o, crtn.o) lack them.
for object in $(find "$(dirname "$deb")" -name '*.o'); do
  readelf -n "$object" | grep -c 'x86 feature: IBT, SHSTK' >/dev/null || { echo "no control-flow protection: $object"; exit 1; }
done
staged=$(mktemp -d)
trap 'rm -rf "$staged" "$sign"' EXIT
dpkg-deb -x "$deb" "$staged"
for binary in "$staged"/usr/bin/QuillmereGen2 "$staged"/usr/bin/qmg2-sim "$staged"/usr/lib/*/quillmere-gen2/*.so; do
  objdump -d "$binary" | grep -c endbr64 >/dev/null || { echo "no control-flow protection: $binary"; exit 1; }
done
desktop-file-validate "$staged"/usr/share/applications/*.desktop
appstreamcli validate --pedantic --no-net "$staged"/usr/share/metainfo/*.metainfo.xml

# The fuzz targets, a minute each, on their corpus in fuzz/corpus/.
./scripts/fuzz.sh 60
