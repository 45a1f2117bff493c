#!/usr/bin/env bash
# The record's verification on large records (bench/qmg2_records_bench.cpp):
# builds it (default preset) and prints one table row per size: the time of
# the check beside sha256sum of the same file, and the check's peak memory.
# Without options: 10^5 rows and a 1 GiB record. Options pass on
# (--rows N, --gib G, --folder DIR, --keys to check the signatures too).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh >&2
cmake --preset default >&2
cmake --build --preset default -j "$(nproc)" --target qmg2_records_bench >&2
if [ $# -eq 0 ]; then set -- --rows 100000 --gib 1; fi
exec build/bench/qmg2_records_bench "$@"
