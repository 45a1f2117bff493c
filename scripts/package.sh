#!/usr/bin/env bash
# Builds the Debian package in build-package/ (or the directory given): a
# hardened Release build of the program and the simulator only (no tests,
# benchmarks or fuzzers), then CPack. Installs only what that needs
# (scripts/setup.sh --package). Prints the path of the .deb last.
# Install it with: sudo apt-get install ./<file>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --package

build=${1:-build-package}

# Debian's build flags with every hardening feature that Debian 12's dpkg
# knows: stack protector, FORTIFY, full RELRO with BIND_NOW (control-flow
# protection, which it does not know yet, comes from CMakeLists.txt). CMake
# reads CXXFLAGS but not CPPFLAGS (where FORTIFY lives), so both go in one list.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# The changelog's and the metadata's dates: the last commit's, so that a
# rebuild of the same source makes the same package.
if [ -z "${SOURCE_DATE_EPOCH-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

# Configured for /usr, where the package installs: the libraries' folder is
# then Debian's multiarch one (lib/<triplet>), which holds the serial module.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  -DQMG2_BUILD_TESTS=OFF -DQMG2_BUILD_BENCH=OFF -DQMG2_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB >/dev/null)
ls -1 "$PWD/$build"/*.deb
