#!/usr/bin/env bash
# The Windows program as a technician gets it, checked under Wine: installs
# the installer (scripts/windows-installer.sh) silently in a fresh Wine
# prefix of its own, starts the program through its Start-menu shortcut,
# and checks:
#   - the first start writes a default settings file byte for byte the one
#     that the Linux program writes; a second start while it runs exits 0;
#   - COM1 (Wine's HKLM\Software\Wine\Ports) is the pseudo-terminal of
#     qmg2-sim: Connect finds the device there, a blank and a solution
#     calibration end done, the calibration record gets its rows and the
#     certificate is written; QUIT ends the program with exit status 0;
#   - the installer and what it installed of ours (the program, its serial
#     module, the uninstaller) carry a valid Authenticode signature of the
#     certificate QMG2_SIGN_CERT (PEM) when that is set (osslsigncode verify);
#   - the installer's licence page shows the project's licence (LICENSE),
#     and it installs that and the licences of what it ships (Qt, the
#     MinGW-w64 run-time);
#   - started as its Start-menu shortcut starts it (no option), the text
#     boxes show their text (the program picks the FreeType font engine under
#     Wine: the panel looks as with it, and not as with Wine's own engine);
#   - Help tells when the PDF viewer fails: with .pdf opened by a program
#     that ends with a failure, Help > Quick Start Guide shows the popup that
#     names the manual;
#   - the silent uninstall leaves no program file, lock file or registry key
#     of the program's behind, and keeps the settings, the record and the
#     certificate.
# The panels are worked as an operator works them with the keyboard: the
# buttons' and labels' mnemonics (Alt+C Connect, Alt+B, Alt+O, Alt+Q; Alt+T
# D Station > Details...), with real X input (xdotool) on an Xvfb display.
# Each stage is awaited on what the simulator received and saved and on the
# files that the program wrote. A screenshot of the panel after the
# calibrations is saved as OUT_DIR/windows-wine.png.
#
# Usage: scripts/windows-check.sh INSTALLER LINUX_BUILD_DIR OUT_DIR
#   LINUX_BUILD_DIR: a Linux build (the default preset's build/) for
#   qmg2-sim and the Linux program's default settings file.
# Exit status 0 when every check passed, 1 otherwise (with the reason).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 INSTALLER LINUX_BUILD_DIR OUT_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
installer=$(readlink -f "$1")
linux=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
started=$SECONDS

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX=$out/wineprefix
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY

drive_c=$WINEPREFIX/drive_c
instdir=$drive_c/Program\ Files/Quillmere\ Gen2
work=$drive_c/users/Public/Documents/Quillmere\ Gen2
shortcut=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Quillmere\ Gen2/Quillmere\ Gen2.lnk
settings=$work/QMGEN2_Test_Info.txt
records=$work
simlog=$out/simulator.log
toollog=$out/tool.log
title="Quillmere Gen2 Calibration"

tmp=$(mktemp -d)
tool_pid=

say() { echo "windows-check: $*"; }

stop_all() {
  qmg2_stop_all
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

fail() {
  echo "windows-check: FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$out/failure.png" 2>/dev/null && echo "windows-check: the screen: $out/failure.png" >&2
  fi
  echo "windows-check: logs: $simlog $toollog" >&2
  xdpyinfo >/dev/null 2>&1 && echo "windows-check: the display is up" >&2 || echo "windows-check: the display is gone" >&2
  exit 1
}

# Waits (qmg2_wait_for) look twice a second and end at once when the
# program has ended.
qmg2_wait_interval=0.5
qmg2_wait_check() {
  if [ -n "$tool_pid" ] && ! kill -0 "$tool_pid" 2>/dev/null; then
    fail "the program ended while waiting for $1 (see $toollog)"
  fi
}
wait_for() { qmg2_wait_for "$@"; }

in_simlog() { grep -q -- "$1" "$simlog"; }

# Presses $1 on the panel until the simulator receives $2: a button's
# mnemonic does nothing while the button is dimmed.
press_until() {
  local keys=$1 command=$2 limit=$3 end=$((SECONDS + $3))
  until in_simlog "$command"; do
    [ $SECONDS -lt $end ] || fail "$keys did not start what sends $command within $limit s"
    panel_key "$keys"
    local i
    for i in 1 2 3 4 5 6; do
      in_simlog "$command" && return 0
      sleep 0.5
    done
  done
}

# The main window's title names the station first: "<folder> — <title>".
panel_window() { xdotool search --onlyvisible --name "^(.* — )?${title}\$" 2>/dev/null | head -n 1; }
panel_shown() { [ -n "$(panel_window)" ]; }

panel_key() {
  local window
  window=$(panel_window)
  [ -n "$window" ] || fail "no window named \"$title\""
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers "$@"
}

# ---- the machine: a display, the device on a pseudo-terminal, a Wine prefix ----

for cmd in Xvfb xdotool import cmp convert; do
  command -v "$cmd" >/dev/null || fail "$cmd is missing (scripts/setup.sh installs it)"
done
[ -x "$linux/sim/qmg2-sim" ] && [ -x "$linux/console/QuillmereGen2" ] ||
  fail "no Linux build in $linux (cmake --preset default && cmake --build --preset default)"
[ -f "$installer" ] || fail "no installer $installer"

qmg2_start_xvfb "$tmp"
mkdir -p "$tmp/sim"
qmg2_start_sim "$linux/sim/qmg2-sim" "$tmp/sim" "$simlog"
pty=$(readlink "$tmp/sim/COM1")
[ -c "$pty" ] || fail "the simulator's COM1 is no terminal ($pty)"

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
"$wineserver" -w
[ -f "$WINEPREFIX/system.reg" ] || fail "could not create the Wine prefix $WINEPREFIX"
# COM1 is the simulator's pseudo-terminal; Wine's mount manager makes the
# device at the next start of the prefix.
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pty" /f </dev/null >/dev/null 2>&1 ||
  fail "could not map COM1 to $pty"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
"$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
[ "$(readlink "$WINEPREFIX/dosdevices/com1" 2>/dev/null)" = "$pty" ] || fail "Wine did not map COM1 to $pty"
say "Wine prefix in $WINEPREFIX with COM1 on the simulator's $pty ($((SECONDS - started))s)"

# ---- the licence page -------------------------------------------------------------

# The installer started as a technician starts it: its licence page (after
# Welcome) shows the project's licence, read from the page's text control.
x86_64-w64-mingw32-gcc-posix -municode -O2 "$root/scripts/windows-dialog-text.c" -o "$tmp/dialog-text.exe" ||
  fail "could not build the page reader (MinGW-w64: scripts/setup.sh --windows)"
"$wine" "$installer" </dev/null >"$tmp/interactive.log" 2>&1 &
interactive_pid=$!
qmg2_track "$interactive_pid"
"$wine" "$tmp/dialog-text.exe" "Setup" 1 </dev/null >"$tmp/licence-page.txt" 2>"$tmp/dialog-text.log" ||
  fail "no licence page in the installer's window ($(cat "$tmp/dialog-text.log"))"
import -window root "$out/installer-licence.png" 2>/dev/null || true
"$wineserver" -k 2>/dev/null || true # the installer, cancelled
"$wineserver" -w
wait "$interactive_pid" 2>/dev/null || true
cmp <(tr -s '\r\n' '\n' <"$tmp/licence-page.txt") <(tr -s '\r\n' '\n' <"$root/LICENSE") ||
  fail "the installer's licence page is not LICENSE: $(head -c 300 "$tmp/licence-page.txt")"
say "the installer's licence page shows LICENSE ($out/installer-licence.png)"

# ---- install ------------------------------------------------------------------

"$wine" "$installer" /S </dev/null >"$tmp/install.log" 2>&1 || fail "the silent install failed ($(cat "$tmp/install.log"))"
[ -f "$instdir/bin/QuillmereGen2.exe" ] || fail "the installer put no QuillmereGen2.exe into $instdir/bin"
[ -f "$instdir/bin/platforms/qwindows.dll" ] || fail "the installer put no Qt platform plugin beside the program"
[ -f "$instdir/bin/fonts/DroidSansFallbackFull.ttf" ] || fail "the installer put no CJK font beside the program"
[ -f "$instdir/lib/quillmere-gen2/qmg2-serial.dll" ] || fail "the installer put no serial module into $instdir/lib"
[ -f "$shortcut" ] || fail "the installer made no Start-menu shortcut $shortcut"
[ -f "$work/QuillmereGen2.uir" ] || fail "the installer put no panels into the working folder $work"
[ ! -e "$settings" ] || fail "a settings file is there before the first start"
say "installed silently: $(find "$instdir" -type f | wc -l) files in $instdir"

# ---- signatures and licences -------------------------------------------------------

if [ -n "${QMG2_SIGN_CERT:-}" ]; then
  command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/setup.sh --windows installs it)"
  for signed in "$installer" "$instdir/bin/QuillmereGen2.exe" "$instdir/lib/quillmere-gen2/qmg2-serial.dll" \
    "$instdir/Uninstall.exe"; do
    osslsigncode verify -CAfile "$QMG2_SIGN_CERT" -in "$signed" >"$tmp/verify.log" 2>&1 ||
      fail "$signed carries no valid signature of $QMG2_SIGN_CERT: $(tail -n 3 "$tmp/verify.log")"
  done
  say "signed: the installer, the program, its serial module and the uninstaller (osslsigncode verify)"
else
  say "signatures not checked: no QMG2_SIGN_CERT given"
fi
licences=$instdir/licenses
cmp <(tr -d '\r' <"$licences/Quillmere Gen2 (MIT).txt") "$root/LICENSE" || fail "the installed licence is not LICENSE"
has_licence() { [ -s "$licences/$1" ] && grep -q "$2" "$licences/$1" || fail "no licence \"$1\" with \"$2\" in $licences"; }
has_licence "Qt 6 (copyright).txt" "Qt"
has_licence "Qt 6 - GNU LGPL 3.txt" "GNU LESSER GENERAL PUBLIC LICENSE"
has_licence "GNU GPL 3.txt" "GNU GENERAL PUBLIC LICENSE"
has_licence "MinGW-w64 run-time - gcc-mingw-w64-x86-64-posix-runtime (copyright).txt" "GCC RUNTIME LIBRARY EXCEPTION"
has_licence "MinGW-w64 run-time - mingw-w64-x86-64-dev (copyright).txt" "winpthreads"
say "licences installed: $(ls "$licences" | wc -l) in $licences"

# ---- first and second start ------------------------------------------------------

# The Linux program's default settings file, from a first start in a new directory.
mkdir -p "$tmp/linux"
cp "$root"/resources/*.uir "$tmp/linux/"
(cd "$tmp/linux" && unset DISPLAY && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp exec "$linux/console/QuillmereGen2") \
  >"$tmp/linux.log" 2>&1 &
linux_pid=$!
qmg2_track "$linux_pid"
wait_for 20 "default settings file of the Linux program" test -s "$tmp/linux/QMGEN2_Test_Info.txt"
sleep 1 # written whole before the panel shows
kill "$linux_pid" 2>/dev/null || true

# Started as the Start menu starts it: the shortcut's target in its "Start
# in" folder (read from the .lnk file; Wine's start command would not wait
# for a program started through a link, so its exit status would be lost).
read_shortcut() {
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01:  # a target ID list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x02:  # link info, with the target's local path
    size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, pos)
    if info_flags & 0x01:
        target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
    pos += size
workdir = ""
for bit in (0x04, 0x08, 0x10):  # name, relative path, working directory
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        width = 2 if flags & 0x80 else 1
        text = data[pos + 2:pos + 2 + count * width].decode("utf-16-le" if width == 2 else "latin-1")
        pos += 2 + count * width
        if bit == 0x10:
            workdir = text
print(target)
print(workdir)
PY
}
{ read -r target; read -r start_in; } < <(read_shortcut "$shortcut")
[ "$target" = 'C:\Program Files\Quillmere Gen2\bin\QuillmereGen2.exe' ] || fail "the shortcut starts \"$target\""
[ "$start_in" = 'C:\users\Public\Documents\Quillmere Gen2' ] || fail "the shortcut starts in \"$start_in\""
start_dir=$("$wine" winepath -u "$start_in" 2>/dev/null)
[ "$(readlink -f "$start_dir")" = "$(readlink -f "$work")" ] || fail "the shortcut's Start in is not $work"
# As the shortcut starts it: no option (under Wine the program picks the
# FreeType font engine itself). "$@": a command to run it under (timeout).
start_program() { (cd "$start_dir" && exec "$@" "$wine" "$target" </dev/null); }
start_program >"$toollog" 2>&1 &
tool_pid=$!
qmg2_track "$tool_pid"
wait_for 60 "panel window \"$title\"" panel_shown
wait_for 10 "settings file in $work" test -s "$settings"
cmp "$settings" "$tmp/linux/QMGEN2_Test_Info.txt" ||
  fail "the default settings file differs from the Linux program's ($(od -c "$settings" | head -n 5))"
say "first start: panel shown, default settings file as on Linux ($(wc -c <"$settings") bytes)"
sleep 2 # drawn whole
import -window "$(panel_window)" "$tmp/shortcut-start.png" 2>/dev/null || fail "no screenshot of the first start"

second=0
start_program timeout 60 >"$tmp/second.log" 2>&1 || second=$?
[ "$second" = 0 ] || fail "a second start while the first runs exited with $second"
kill -0 "$tool_pid" 2>/dev/null || fail "the first instance ended at the second start"
say "second start while the first runs: exit status 0"

# ---- the station: where the records go -------------------------------------------

say "Station > Details... (Alt+T, D): the operator and the certificate storage location"
panel_key alt+t
sleep 0.5
xdotool key --clearmodifiers d
station() { xdotool search --onlyvisible --name '^Station Details$' 2>/dev/null | head -n 1; }
station_shown() { [ -n "$(station)" ]; }
wait_for 10 "Station Details panel" station_shown
station_type() {
  xdotool key --clearmodifiers "$1"
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 40 "$2"
}
xdotool windowactivate --sync "$(station)" 2>/dev/null || true
station_type alt+m "Ada Tester"
station_type alt+l 'C:\users\Public\Documents\Quillmere Gen2'
xdotool key --clearmodifiers alt+o
station_gone() { [ -z "$(station)" ]; }
wait_for 10 "end of Station Details after OK" station_gone
grep -q "^Operator's Name: Ada Tester"$'\r' "$settings" || fail "the settings file has no operator Ada Tester"
grep -q '^Certificate Storage Location: C:\\users\\Public\\Documents\\Quillmere Gen2'$'\r' "$settings" ||
  fail "the settings file has not the certificate storage location"

# ---- connect and calibrate ---------------------------------------------------------

say "Connect (Alt+C)"
press_until alt+c "RX PC2DEV" 30
wait_for 120 "connection (the device's version read)" in_simlog "RX VER"
grep_com1() { grep -q '^Com Port: 1'$'\r' "$settings"; }
wait_for 30 "Com Port: 1 in the settings file" grep_com1
say "connected on COM1 ($((SECONDS - started))s)"

say "Blank Calibration (Alt+B)"
press_until alt+b "RX SDP=2" 60
wait_for 420 "the blank calibration's save" in_simlog "SAVED SV=1"
# The run ends after the save's read-back, with its row in the record.
blank_row() { grep -q '^[^,]*,blank,done,' "$records/QMG2_Calibration_Record.csv" 2>/dev/null; }
wait_for 60 "end of the blank calibration (its row in the record)" blank_row

say "Solution Calibration (Alt+O) with the stored 14.9 mA"
press_until alt+o "RX GB" 120
wait_for 900 "end of the solution calibration (the device's save)" in_simlog "SAVED SV=2"

record=$records/QMG2_Calibration_Record.csv
rows_done() { [ "$(grep -c ',done,' "$record" 2>/dev/null)" -ge 2 ]; }
wait_for 60 "two rows with the result done in $record" rows_done
grep -q '^[^,]*,blank,done,' "$record" || fail "the record has no blank calibration done: $(cat "$record")"
grep -q '^[^,]*,solution,done,' "$record" || fail "the record has no solution calibration done: $(cat "$record")"
certificate() { ls "$records"/QMG2_Certificate_*.pdf >/dev/null 2>&1; }
wait_for 60 "certificate in $records" certificate
say "both calibrations done; record rows and certificate $(basename "$(ls "$records"/QMG2_Certificate_*.pdf | head -n 1)") written ($((SECONDS - started))s)"

sleep 1
window=$(panel_window)
import -window "$window" "$out/windows-wine.png" 2>/dev/null || import -window root "$out/windows-wine.png"
say "screenshot $out/windows-wine.png"

# ---- Help with a viewer that fails ------------------------------------------------------

# .pdf opened by a program that starts and ends with status 3, as a viewer
# that cannot show the file does.
"$wine" reg add 'HKCR\pdffile\shell\open\command' /ve /t REG_SZ /d 'C:\windows\system32\cmd.exe /c exit 3' /f \
  </dev/null >/dev/null 2>&1 || fail "could not make cmd.exe the viewer of .pdf"
popup() { xdotool search --onlyvisible --name '^Help$' 2>/dev/null | head -n 1; }
popup_shown() { [ -n "$(popup)" ]; }
panel_key alt+h
sleep 0.5
xdotool key --clearmodifiers q
wait_for 40 "the popup that Help's viewer failed" popup_shown
import -window "$(popup)" "$out/help-viewer-failed.png" 2>/dev/null || true
# Its one button, OK, at the bottom right: clicked as an operator does (the
# keyboard stays with the main window where no window manager moves it).
close_popup() {
  local window width height
  window=$(popup)
  [ -n "$window" ] || return 0
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - 50)) $((HEIGHT - 23)) click 1 2>/dev/null || true
  sleep 0.5
  [ -z "$(popup)" ]
}
wait_for 20 "the popup closed with OK" close_popup
say "Help with a viewer that fails: the popup names the manual ($out/help-viewer-failed.png)"

# ---- quit ----------------------------------------------------------------------------

panel_key alt+q
saved_pid=$tool_pid
tool_pid=
gone() { ! kill -0 "$saved_pid" 2>/dev/null; }
wait_for 30 "end of the program after QUIT" gone
status=0
wait "$saved_pid" || status=$?
[ "$status" = 0 ] || fail "the program ended with exit status $status after QUIT"
say "QUIT: exit status 0"

# ---- the text boxes: the program's font engine -------------------------------------------

# The dark pixels of a screenshot: text, frames, lines.
dark_pixels() { convert "$1" -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:; }
# One more start with Wine's own font engine chosen, which draws no text in
# the line edits: the shortcut's start (the program's choice) shows more.
(cd "$start_dir" && exec "$wine" "$target" -platform windows </dev/null) >"$tmp/engine.log" 2>&1 &
tool_pid=$!
qmg2_track "$tool_pid"
wait_for 60 "panel window \"$title\" with Wine's font engine" panel_shown
sleep 2
import -window "$(panel_window)" "$tmp/wine-engine.png" 2>/dev/null || fail "no screenshot with Wine's font engine"
panel_key alt+q
saved_pid=$tool_pid
tool_pid=
wait_for 30 "end of the program after QUIT" gone
shortcut_dark=$(dark_pixels "$tmp/shortcut-start.png")
wine_dark=$(dark_pixels "$tmp/wine-engine.png")
[ "$shortcut_dark" -gt $((wine_dark + 200)) ] ||
  fail "started from its shortcut the panel shows no more text than with Wine's font engine ($shortcut_dark against $wine_dark dark pixels)"
say "text boxes: $shortcut_dark dark pixels from the shortcut's start, $wine_dark with Wine's font engine"

# A lock left by a program that was killed, beside the records' lock: the
# uninstaller takes both.
touch "$work/QuillmereGen2.lock"

# ---- uninstall ---------------------------------------------------------------------------

# The uninstaller runs from a copy of itself in the temporary folder and returns at once.
"$wine" "$instdir/Uninstall.exe" /S </dev/null >"$tmp/uninstall.log" 2>&1 || fail "the silent uninstall failed"
uninstalled() { [ ! -e "$instdir" ]; }
wait_for 60 "removal of $instdir" uninstalled
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut $shortcut"
[ ! -e "$work/QuillmereGen2.uir" ] || fail "the uninstaller left the panels in $work"
for kept in "$settings" "$record"; do
  [ -s "$kept" ] || fail "the uninstaller removed $kept"
done
certificate || fail "the uninstaller removed the certificate"
locks=$(find "$work" -name '*.lock')
[ -z "$locks" ] || fail "the uninstaller left the lock files $locks"
for key in 'HKLM\Software\Quillmere' 'HKCU\Software\Quillmere' \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere Gen2'; do
  if "$wine" reg query "$key" </dev/null >/dev/null 2>&1; then
    fail "the uninstaller left the registry key $key"
  fi
done
say "uninstalled silently: no program file, lock or registry key left; settings, record and certificate kept"
say "done in $((SECONDS - started))s"
