#!/usr/bin/env bash
# Builds the bench (default preset, target qmg2_bench) and runs it: one
# table on stdout, progress on stderr. Installs what it needs first, like
# scripts/setup.sh: only packages that are missing. CuteCom is the reference
# of row 6; when apt cannot bring it, that row says "not installed".
# Options pass on to qmg2_bench (--tick-ms N, --runs N, --starts N).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh >&2
. scripts/lib.sh

# Needed to build the bench (its Xvfb client).
qmg2_apt_install libx11-dev >&2
# Wanted for row 6 only.
qmg2_apt_install cutecom >&2 || echo "bench: cutecom could not be installed; row 6 says so" >&2

cmake --preset default >&2
cmake --build --preset default -j "$(nproc)" --target qmg2_bench >&2
QT_QPA_PLATFORM=offscreen exec build/bench/qmg2_bench "$@"
