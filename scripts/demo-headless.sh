#!/usr/bin/env bash
# The unattended demo, for a machine without a display. It starts Xvfb on a
# free display, the device simulator as COM1 in the tool's working directory
# and the tool there, then works the panel with real X input (xdotool):
# the operator and product set in Station > Details..., Connect, Blank Calibration, 14.9 typed into the solution current and
# Solution Calibration, and finally QUIT. After each stage it saves a
# screenshot of the panel. The tool runs at its normal pace (one-second
# timer, four-second pauses): the whole demo takes a minute or two.
#
# Controls are found by their accessible names through the accessibility
# bus (scripts/panel-probe.py), and each stage is awaited on what the
# simulator received and saved and on what the panel shows, not on sleeps.
#
# Usage: scripts/demo-headless.sh BUILD_DIR WORK_DIR SCREENSHOT_DIR
# Exit status 0 when every stage succeeded, 1 otherwise (with the reason).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR WORK_DIR SCREENSHOT_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
# Absolute paths: the tool is started from inside the working directory.
build=$(cd "$1" && pwd)
mkdir -p "$2" "$3"
work=$(cd "$2" && pwd)
shots=$(cd "$3" && pwd)
tool=$build/console/QuillmereGen2
sim=$build/sim/qmg2-sim
probe=(/usr/bin/python3 "$root/scripts/panel-probe.py")
settings=$work/QMGEN2_Test_Info.txt
simlog=$work/simulator.log
toollog=$work/tool.log
solution_current=14.9
operator_name="Ada Tester"
product_name="QMG2 Sensor"
part_number="PN-4711"

# Time limits in seconds: generous, so that only a stuck stage trips them.
connect_limit=180
blank_limit=420
solution_limit=900
start_limit=30

tmp=$(mktemp -d)
tool_pid=

say() { echo "demo: $*"; }

stop_all() {
  qmg2_stop_all
  rm -rf "$tmp"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

fail() {
  echo "demo: FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$shots/failure.png" 2>/dev/null && echo "demo: the screen at the failure: $shots/failure.png" >&2
  fi
  if [ -n "$tool_pid" ] && kill -0 "$tool_pid" 2>/dev/null; then
    local text
    text=$("${probe[@]}" text "Status messages" 2>/dev/null) && echo "demo: the panel's status box: $text" >&2
    "${probe[@]}" popups 2>/dev/null | sed 's/^/demo: popup: /' >&2
  fi
  echo "demo: logs: $simlog $toollog" >&2
  exit 1
}

need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (./run.sh installs it: scripts/setup.sh --demo)"
}

# The tool ended by itself: 0 means that an instance already runs in this
# working directory (it took over the start), anything else a failed start.
tool_ended() {
  local status=0
  wait "$tool_pid" 2>/dev/null || status=$?
  tool_pid=
  if [ "$status" = 0 ]; then
    fail "the tool ended while waiting for $1: an instance of the tool already runs in $work (QUIT it first)"
  fi
  fail "the tool ended with exit status $status while waiting for $1"
}

# Every wait ends at once when the tool has ended.
qmg2_wait_check() {
  [ -z "$tool_pid" ] || kill -0 "$tool_pid" 2>/dev/null || tool_ended "$1"
}
wait_for() { qmg2_wait_for "$@"; }

# ---- the panel ------------------------------------------------------------

status_text() { "${probe[@]}" text "Status messages" 2>/dev/null; }

# Prints "X Y W H SENSITIVE" of a control.
control() { "${probe[@]}" find "$1" 2>/dev/null; }

sensitive() {
  local geometry
  geometry=$(control "$1") && [ "${geometry##* }" = 1 ]
}

dimmed() {
  local geometry
  geometry=$(control "$1") && [ "${geometry##* }" = 0 ]
}

click() {
  local x y w h enabled
  read -r x y w h enabled < <(control "$1") || fail "the panel has no control named \"$1\""
  [ "$enabled" = 1 ] || fail "\"$1\" is dimmed"
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
  # A hovered button looks different; keep the pointer off the panel.
  xdotool mousemove --sync "$pointer_rest_x" "$pointer_rest_y"
}

screenshot() {
  local file=$shots/$1.png geometry x y w h
  geometry=$("${probe[@]}" panel) || fail "the panel is gone"
  read -r x y w h _ <<<"$geometry"
  # Let the panel paint what it has just been told to show.
  sleep 0.5
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$file"
  say "screenshot $file"
}

# Fails as soon as the panel reports a failure or shows a popup.
no_failure_shown() {
  local text popups
  text=$(status_text) || return 0
  case $text in
    Error* | *Unable* | *"stopped by the user"*) fail "the panel says: $text" ;;
  esac
  popups=$("${probe[@]}" popups 2>/dev/null) || return 0
  [ -z "$popups" ] || fail "a popup appeared: $popups"
}

# Stage done: the simulator's log has $1, the status box shows $2 and the
# control $3 is enabled again; any failure shown on the way ends the demo.
stage_done() {
  no_failure_shown
  grep -q -- "$1" "$simlog" && [ "$(status_text)" = "$2" ] && sensitive "$3"
}

# A control that started a long job is dimmed by it: proof that the click hit.
started() {
  dimmed "$1" || grep -q -- "$2" "$simlog"
}

# ---- start-up -------------------------------------------------------------

for cmd in Xvfb xdotool import dbus-daemon /usr/bin/python3; do need "$cmd"; done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher is missing (package at-spi2-core)"
/usr/bin/python3 -c 'import dbus' 2>/dev/null || fail "python3-dbus is missing"

mkdir -p "$shots"
rm -f "$shots"/*.png
rm -f "$toollog"

qmg2_start_xvfb "$tmp" 15
pointer_rest_x=1000
pointer_rest_y=740
say "Xvfb runs on display $DISPLAY"

# A private session bus and the accessibility bus on it, so that the demo
# can ask the panel where its controls are.
dbus-daemon --session --nofork --address="unix:path=$tmp/bus" >"$tmp/dbus.log" 2>&1 &
qmg2_track $!
wait_for 10 "session bus" test -S "$tmp/bus"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/bus
"$launcher" --launch-immediately >"$tmp/atspi.log" 2>&1 &
qmg2_track $!

qmg2_start_sim "$sim" "$work" "$simlog" --pace
say "the simulator serves the device as COM1 in $work"

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$tmp/runtime"
  export XDG_RUNTIME_DIR=$tmp/runtime
fi
# The tool loads its panels from its working directory.
cp "$root"/resources/*.uir "$work/"
(cd "$work" && QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$tool") >"$toollog" 2>&1 &
tool_pid=$!
qmg2_track "$tool_pid"
wait_for "$start_limit" "panel with an enabled Connect button" sensitive Connect
read -r _ _ _ _ title < <("${probe[@]}" panel)
window=$(xdotool search --onlyvisible --name "^${title}\$" | head -n 1)
[ -n "$window" ] || fail "no window named \"$title\""
say "the tool's panel \"$title\" is window $window"
[ -s "$settings" ] || fail "the tool created no settings file in $work"

# ---- the station details ---------------------------------------------------

# Types $2 into the entry named $1 (replacing its text) and checks it arrived.
type_into() {
  click "$1"
  xdotool windowfocus "$station_window" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 60 "$2"
  entry_has() { [ "$("${probe[@]}" text "$1" 2>/dev/null)" = "$2" ]; }
  wait_for 10 "\"$2\" in \"$1\"" entry_has "$1" "$2"
}

station_closed() { ! control "Operator's name" >/dev/null; }

say "setting the operator in Station > Details... (by keyboard: Alt+T, D)"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+t
sleep 0.5
xdotool key --clearmodifiers d
wait_for 10 "Station Details panel" sensitive "Operator's name"
station_window=$(xdotool search --onlyvisible --name '^Station Details$' | head -n 1)
[ -n "$station_window" ] || fail "no window named \"Station Details\""
type_into "Operator's name" "$operator_name"
type_into "Product's name" "$product_name"
type_into "Part number" "$part_number"
sleep 0.5
import -window "$station_window" "$shots/0-station.png"
say "screenshot $shots/0-station.png"
click OK
wait_for 10 "end of Station Details after OK" station_closed
grep -q "^Operator's Name: $operator_name" "$settings" ||
  fail "the settings file does not hold the operator's name $operator_name"
say "the operator is $operator_name; the summary under the menu bar shows it"

# ---- connect ---------------------------------------------------------------

say "pressing Connect"
click Connect
wait_for 10 "start of the connection search" started Connect "RX PC2DEV"
wait_for "$connect_limit" "connection" stage_done "RX VER" "Device is now connected" "Blank Calibration"
grep -q '^Com Port: 1' "$settings" || fail "the settings file does not hold Com Port: 1"
screenshot 1-connected

# ---- blank calibration -----------------------------------------------------

say "pressing Blank Calibration (about half a minute)"
click "Blank Calibration"
wait_for 10 "start of the blank calibration" started "Blank Calibration" "RX SDP=2"
wait_for "$blank_limit" "end of the blank calibration" \
  stage_done "SAVED SV=1" "Blank Calibration was done successfully." "Blank Calibration"
screenshot 2-blank-done

# ---- solution calibration --------------------------------------------------

say "typing $solution_current into the solution current"
click "Solution current (mA)"
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 120 "$solution_current"
entry_is() { [ "$("${probe[@]}" text "Solution current (mA)" 2>/dev/null)" = "$solution_current" ]; }
wait_for 5 "$solution_current in the solution current entry" entry_is

say "pressing Solution Calibration (a minute or two)"
click "Solution Calibration"
wait_for 10 "start of the solution calibration" started "Solution Calibration" "RX GB"
wait_for "$solution_limit" "end of the solution calibration" \
  stage_done "SAVED SV=2" "Solution Calibration was done successfully." "Solution Calibration"
grep -q '^Solution Current (mA): 14.899000' "$settings" ||
  fail "the settings file does not hold the solution current 14.9 mA"
screenshot 3-solution-done

# ---- quit ------------------------------------------------------------------

say "pressing QUIT"
click QUIT
saved_pid=$tool_pid
tool_pid=
tool_gone() { ! kill -0 "$saved_pid" 2>/dev/null; }
wait_for 20 "end of the tool after QUIT" tool_gone
set +e
wait "$saved_pid"
status=$?
set -e
[ "$status" = 0 ] || fail "the tool ended with exit status $status"

say "done: the device was connected, the blank and the solution calibration succeeded"
say "screenshots in $shots:"
for shot in "$shots"/*.png; do echo "  $shot"; done
