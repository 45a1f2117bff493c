#!/usr/bin/env bash
# Usage: serial_module_test.sh PROGRAM SIMULATOR SOURCE_DIR MODULE
# (MODULE: where the program looks for its serial module, relative to its
# own folder), in a private session bus (dbus-run-session). Exit status 0
# when every check passed.
set -euo pipefail
. "$3/scripts/lib.sh"
program=$1
sim=$2
probe=(/usr/bin/python3 "$3/scripts/panel-probe.py")
resources=$3/resources
module_relative=$4
module_line='no serial ports: '
tmp=$(cd "$(mktemp -d)" && pwd -P) # as the program sees its own path
qmg2_wait_interval=0.2

cleanup() {
  qmg2_stop_all
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  for log in "$tmp"/*/program.log; do
    [ -f "$log" ] && sed "s|^|$(basename "$(dirname "$log")") stderr: |" "$log" >&2
  done
  exit 1
}

wait_for() { qmg2_wait_for "$@"; }

# ---- the program links no serial library ------------------------------------

linked=$(ldd "$program" | grep -i -e serialport -e udev || true)
[ -z "$linked" ] || fail "the program links $linked"

# ---- an X server and the accessibility bus ---------------------------------------

qmg2_start_xvfb "$tmp" 20
mkdir -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR=$tmp/runtime
# Qt looks for the accessibility bus once, at start: it must be up first.
/usr/bin/python3 -c "import dbus, os; bus = dbus.SessionBus(); \
bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus').UpdateActivationEnvironment( \
{'DISPLAY': os.environ['DISPLAY'], 'XDG_RUNTIME_DIR': os.environ['XDG_RUNTIME_DIR']}, \
dbus_interface='org.freedesktop.DBus'); \
bus.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')" >/dev/null ||
  fail "the accessibility bus did not start (at-spi2-core, python3-dbus)"

# ---- the panel ------------------------------------------------------------------

sensitive() {
  local geometry
  geometry=$("${probe[@]}" find "$1" 2>/dev/null) && [ "${geometry##* }" = 1 ]
}
status_is() { [ "$("${probe[@]}" text "Status messages" 2>/dev/null)" = "$1" ]; }
# The status's first line: the message above the line that says what to do.
status_begins() { [ "$("${probe[@]}" text "Status messages" 2>/dev/null | head -n 1)" = "$1" ]; }
click() {
  local x y w h
  read -r x y w h _ < <("${probe[@]}" find "$1") || fail "the panel has no control named \"$1\""
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
  # Off the panel again: a move onto where the pointer already is never syncs.
  xdotool mousemove --sync 1000 740
}
serial_port_loaded() { grep -q -i serialport "/proc/$1/maps"; }
module_lines() { grep -c -- "$module_line" "$1/program.log" || true; }

# Starts "$2" in the working directory $1 with the simulated device as its
# COM1; leaves the program's pid in $started. One program at a time: the
# probe reads the first one on the bus.
start() {
  local work=$1
  mkdir -p "$work"
  cp "$resources"/*.uir "$work/"
  qmg2_start_sim "$sim" "$work" "$work/sim.log"
  (cd "$work" && QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$2") >"$work/program.log" 2>&1 &
  started=$!
  qmg2_track "$started"
  wait_for 30 "panel with an enabled Connect in $work" sensitive Connect
}

stop() {
  kill "$1"
  wait "$1" 2>/dev/null || true
}

# ---- with its module: loaded at Connect, not before -----------------------------------

start "$tmp/with-module" "$program"
pid=$started
! serial_port_loaded "$pid" || fail "Qt Serial Port is loaded before Connect"
click Connect
wait_for 30 "connection through the module" status_is "Device is now connected"
serial_port_loaded "$pid" || fail "connected without Qt Serial Port loaded"
[ "$(module_lines "$tmp/with-module")" = 0 ] || fail "the program reported its module missing"
stop "$pid"

# ---- without a usable one: one line, and Connect fails as with no device ----------------

# Each case: what lies where the module belongs, and what the line must say.
zlib=$(ldd "$program" | awk '/libz\.so/ { print $3; exit }')
cases=(
  "missing|none|is missing"
  "not a library|empty|cannot load"
  "another library|$zlib|is not a serial module"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name content says <<<"$entry"
  copy_root=$tmp/$name
  mkdir -p "$copy_root/bin"
  cp "$program" "$copy_root/bin/"
  module=$(realpath -m "$copy_root/bin/$module_relative")
  if [ "$content" != none ]; then
    mkdir -p "$(dirname "$module")"
    if [ "$content" = empty ]; then : >"$module"; else cp "$content" "$module"; fi
  fi
  work=$tmp/$name-work
  start "$work" "$copy_root/bin/$(basename "$program")"
  pid=$started
  [ "$(module_lines "$work")" = 0 ] || fail "$name: the module was looked for before Connect"
  for attempt in 1 2; do
    click Connect
    wait_for 30 "failed connection ($name, attempt $attempt)" status_begins "Error: Unable to connect to a device."
    wait_for 10 "Connect enabled again ($name, attempt $attempt)" sensitive Connect
  done
  kill -0 "$pid" 2>/dev/null || fail "$name: the program ended"
  [ "$(module_lines "$work")" = 1 ] || fail "$name: not exactly one line about the module"
  line=$(grep -- "$module_line" "$work/program.log")
  case $line in
    *"$module"*"$says"* | *"$says"*"$module"*) ;;
    *) fail "$name: the line does not say \"$says\" and where the module belongs: $line" ;;
  esac
  ! grep -q '^RX ' "$work/sim.log" || fail "$name: the device received a command"
  stop "$pid"
  echo "ok ($name): $line"
done
