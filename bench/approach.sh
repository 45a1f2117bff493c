#!/usr/bin/env bash
# The solution calibration's two approaches on many device responses: builds
# qmg2_approach_bench (default preset) and prints its table, one row per
# device response and starting reading, and the goal row. Runs in about a
# second (virtual time); exit code 0 when the goal is met, 1 when missed.
# With QMG2_BENCH_TRACE=1 every run's steps and readings go to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >&2
cmake --build --preset default -j "$(nproc)" --target qmg2_approach_bench >&2
exec build/bench/qmg2_approach_bench "$@"
