#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (scripts/windows.sh makes it
# the cross-compiling emulator). Now and then, on a loaded machine, Wine fails
# to start a program: it exits non-zero before the program has written a
# single byte. Such a start is tried again, at most three times in all. A
# program that did run is never run again: a GoogleTest program always
# prints, whether its tests pass or fail.
set -u
wine=${QMG2_WINE:-/usr/lib/wine/wine64}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" >"$out"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ]; then
    break
  fi
  echo "wine-run: Wine ended with status $status before $1 wrote anything (start $attempt of 3)" >&2
done
cat "$out"
exit "$status"
