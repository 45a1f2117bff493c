#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, preset "fuzz") and runs each for a
# while on its corpus in fuzz/corpus/<name>/ (seeds only; new inputs go to a
# scratch directory). A crash leaves its input in build-fuzz/findings/ and
# fails the run.  Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

findings=$PWD/build-fuzz/findings
mkdir -p "$findings"
pids=()
names=()
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/fuzz_}
  scratch=$(mktemp -d)
  (
    "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/$name-" "$scratch" "$PWD/fuzz/corpus/$name" >"build-fuzz/$name.log" 2>&1
    status=$?
    rm -rf "$scratch"
    exit $status
  ) &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $name: $runs executions in ${seconds}s, no findings"
  else
    echo "fuzz $name: FAILED, see build-fuzz/$name.log and $findings/"
    tail -n 30 "build-fuzz/$name.log"
    failed=1
  fi
done
exit $failed
