#!/usr/bin/env bash
# Starts the tool in demo-run/, its working directory, with the resources
# copied there.
#
# With no instrument (the default) the device simulator qmg2-sim serves the
# device as COM1 in that directory, so Connect finds it at once; the
# simulator stops when the tool ends. With --device no simulator is started
# and the tool looks for the instrument on the serial ports (or on a COMn
# link that you placed in demo-run/).
#
# Without a usable display (no DISPLAY, or one that cannot be opened), or
# with --headless, it runs the unattended demo instead: scripts/demo-headless.sh
# runs the tool under Xvfb, connects, calibrates, saves screenshots into
# demo-screenshots/ and ends by itself.
#
# Usage: scripts/demo.sh [--device] [--headless] [--build DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/lib.sh

fail() {
  echo "demo: $*" >&2
  exit 1
}

usage() {
  sed -n '2,16s/^# \{0,1\}//p' "$0"
}

build=$root/build
device=0
headless=0
while [ $# -gt 0 ]; do
  case $1 in
    --device) device=1 ;;
    --headless) headless=1 ;;
    --build)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      build=$(cd "$2" && pwd)
      shift
      ;;
    -h | --help) usage; exit 0 ;;
    *) echo "demo: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

tool=$build/console/QuillmereGen2
sim=$build/sim/qmg2-sim
for exe in "$tool" "$sim"; do
  [ -x "$exe" ] || { echo "demo: $exe is missing; build first (./run.sh builds it)" >&2; exit 1; }
done

work=$root/demo-run
mkdir -p "$work"
cp resources/*.uir "$work/"

display_usable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if [ "$headless" = 1 ] || ! display_usable; then
  if [ "$device" = 1 ]; then
    echo "demo: --device needs a display; the unattended demo runs on the simulator" >&2
    exit 2
  fi
  [ -n "${DISPLAY:-}" ] && [ "$headless" = 0 ] && echo "demo: display $DISPLAY cannot be opened; running the unattended demo"
  "$root/scripts/setup.sh" --demo # its X server, keyboard, screenshots and accessibility bus
  exec "$root/scripts/demo-headless.sh" "$build" "$work" "$root/demo-screenshots"
fi

# A link left behind by a simulator that was killed points into /dev/pts and
# would hide the system's port of that number.
for link in "$work"/COM*; do
  if [ -L "$link" ] && [ ! -e "$link" ] && [[ $(readlink "$link") == /dev/pts/* ]]; then
    rm -f "$link"
  fi
done

if [ "$device" = 1 ]; then
  echo "demo: starting the tool in $work; Connect looks for the instrument on the serial ports"
  cd "$work"
  exec "$tool"
fi

trap qmg2_stop_all EXIT
qmg2_start_sim "$sim" "$work" "$work/simulator.log" --pace

echo "demo: the simulator serves the device as COM1 in $work (log: $work/simulator.log)"
echo "demo: press Connect, then Blank Calibration or Solution Calibration; QUIT ends the demo"
cd "$work"
set +e
"$tool"
status=$?
set -e
exit "$status"
