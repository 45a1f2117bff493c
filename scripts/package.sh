#!/usr/bin/env bash
# Builds the Debian package in build-package/: a Release build of the program
# and the simulator only (no tests, benchmarks or fuzzers), then CPack.
# Prints the path of the .deb. Install it with: sudo apt-get install ./<file>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${1:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQMG2_BUILD_TESTS=OFF -DQMG2_BUILD_BENCH=OFF -DQMG2_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
ls -1 "$PWD/$build"/*.deb
