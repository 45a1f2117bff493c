#!/usr/bin/env bash
# libsodium for 64-bit Windows (the stations' Ed25519 keys and the record's
# signatures), cross-built with MinGW-w64 from Debian's own source package of
# the installed libsodium-dev: a static library (libsodium.a) and its headers,
# linked into the program and its tests, so that nothing more is shipped.
#
# The result is cached outside the clone, in
#   ${QMG2_SODIUM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-gen2/sodium-windows}/KEY
# where KEY is the package version and a hash of the configure options: a
# second run with the same inputs reuses it. One line on standard error says
# which; standard output is the install folder (for CMAKE_PREFIX_PATH), alone.
# Usage: scripts/windows-sodium.sh [jobs, default: nproc]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
jobs=${1:-$(nproc)}
started=$SECONDS

./scripts/setup.sh --windows >&2

version=$(dpkg-query -W -f='${Version}' libsodium-dev)
options=(
  --host=x86_64-w64-mingw32
  --enable-static
  --disable-shared
  --disable-dependency-tracking
  --with-pic
  CC=x86_64-w64-mingw32-gcc-posix
  "CFLAGS=-O2 -fno-stack-protector"
)
key=$version-$(printf '%s\n' "${options[@]}" | sha256sum | cut -c1-16)
cache=${QMG2_SODIUM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-gen2/sodium-windows}
install=$cache/$key

if qmg2_cached_build_ready windows-sodium "libsodium $version" "$install" lib/libsodium.a; then
  echo "$install"
  exit 0
fi

# The source of exactly the installed version (its Debian patches applied).
work=$cache/$key.build
src=$(qmg2_debian_source windows-sodium libsodium "$version" "$work")

# The Debian source has no configure script: autoreconf makes it.
(cd "$src" && autoreconf -fi >"$work/autoreconf.log" 2>&1) ||
  { tail -n 40 "$work/autoreconf.log" >&2; echo "windows-sodium: autoreconf failed" >&2; exit 1; }
(cd "$src" && ./configure --prefix="$install.tmp" "${options[@]}" >"$work/configure.log" 2>&1) ||
  { tail -n 40 "$work/configure.log" >&2; echo "windows-sodium: configure failed ($work/configure.log)" >&2; exit 1; }
make -C "$src" -j "$jobs" >"$work/build.log" 2>&1 ||
  { grep -m 20 -B 2 -A 8 -E 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
    echo "windows-sodium: build failed ($work/build.log)" >&2; exit 1; }
rm -rf "$install.tmp"
make -C "$src" install >"$work/install.log" 2>&1
cp "$src/LICENSE" "$install.tmp/LICENSE"
# Installed under its final name only when complete: an interrupted build is never reused.
rm -rf "$install"
mv "$install.tmp" "$install"
rm -rf "$work"
echo "windows-sodium: built libsodium $version for Windows in $((SECONDS - started))s (cached in $install)" >&2
echo "$install"
