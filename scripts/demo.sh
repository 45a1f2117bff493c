#!/usr/bin/env bash
# Starts the device simulator as COM1 in demo-run/ and the tool in that
# directory; stops the simulator when the tool ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
work=demo-run
mkdir -p "$work"
cp resources/QuillmereGen2.uir resources/QMGen2_About.uir "$work/"

"$build/sim/qmg2-sim" --dir "$work" --com 1 --pace >"$work/simulator.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$work/COM1" ] && break; sleep 0.1; done

cd "$work"
"../$build/console/QuillmereGen2"
