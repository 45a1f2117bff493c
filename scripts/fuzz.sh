#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, preset "fuzz") and runs them.
#
#   scripts/fuzz.sh [SECONDS]       short run (CI): each target for SECONDS
#                                   (default 60) on its corpus in
#                                   fuzz/corpus/<name>/, all targets at once, one
#                                   process each; new inputs go to a scratch
#                                   directory. A finding fails the run.
#   scripts/fuzz.sh --long SECONDS  campaign: all targets at once for SECONDS,
#                                   the machine's cores shared among them (-fork),
#                                   going on past findings; then the inputs that
#                                   add coverage are merged into
#                                   fuzz/corpus/<name>/ (-merge=1, so the corpus
#                                   stays minimal). Fails when anything was found.
#
# Both print, per target, the executions and the findings. A finding leaves
# its input in build-fuzz/findings/ (the long run: in a directory of its own
# there); replay it with build-fuzz/fuzz/fuzz_<name> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
if [ "${1:-}" = "--long" ]; then
  long=1
  shift
  [ -n "${1:-}" ] || { echo "usage: $0 --long SECONDS" >&2; exit 2; }
fi
seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "SECONDS must be a whole number" >&2; exit 2 ;; esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

common=(-max_len=8192 -timeout=10 -rss_limit_mb=2048)
fuzzers=()
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] && fuzzers+=("$PWD/$fuzzer")
done

findings=$PWD/build-fuzz/findings
if [ $long = 1 ]; then
  findings=$findings/long-$(date -u +%Y%m%dT%H%M%SZ)
fi
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/started" # findings are the files newer than this

cores=$(nproc)
pids=()
names=()
for i in "${!fuzzers[@]}"; do
  fuzzer=${fuzzers[$i]}
  name=${fuzzer##*/fuzz_}
  log=build-fuzz/$name.log
  mkdir -p "$work/$name"
  if [ $long = 1 ]; then
    # Cores dealt out in turn, so that every core has a worker.
    jobs=$(((cores + ${#fuzzers[@]} - 1 - i) / ${#fuzzers[@]}))
    [ "$jobs" -ge 1 ] || jobs=1
    cp -r "fuzz/corpus/$name/." "$work/$name/"
    "$fuzzer" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" "${common[@]}" -artifact_prefix="$findings/$name-" \
      "$work/$name" >"$log" 2>&1 &
    echo "fuzz $name: $jobs workers for ${seconds}s, log $log"
  else
    "$fuzzer" -max_total_time="$seconds" "${common[@]}" -print_final_stats=1 \
      -artifact_prefix="$findings/$name-" "$work/$name" "fuzz/corpus/$name" >"$log" 2>&1 &
  fi
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  log=build-fuzz/$name.log
  status=0
  wait "${pids[$i]}" || status=$?
  found=$(find "$findings" -maxdepth 1 -name "$name-*" -newer "$work/started" | wc -l)
  if [ $long = 1 ]; then
    # The fork driver's last status line: "#<executions>: cov: ... oom/timeout/crash: a/b/c ...".
    runs=$(grep -o '^#[0-9]*: cov' "$log" | tail -n 1 | grep -o '[0-9]*' || true)
    before=$(find "fuzz/corpus/$name" -type f | wc -l)
    "${fuzzers[$i]}" -merge=1 "${common[@]}" "fuzz/corpus/$name" "$work/$name" >>"$log" 2>&1 || status=1
    after=$(find "fuzz/corpus/$name" -type f | wc -l)
    echo "fuzz $name: ${runs:-?} executions in ${seconds}s, $found findings, corpus $before -> $after inputs"
  else
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $name: $runs executions in ${seconds}s, $found findings"
  fi
  if [ "$status" != 0 ] || [ "$found" != 0 ]; then
    echo "fuzz $name: FAILED, see $log and $findings/"
    grep -h -E 'UNTRUE|check failed|ERROR: AddressSanitizer|runtime error|SUMMARY' "$log" | sort | uniq -c | head -n 20 || true
    failed=1
  fi
done
exit $failed
