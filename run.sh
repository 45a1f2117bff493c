#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds, and starts the tool.
# With no instrument attached it serves the device simulator as COM1 in the
# tool's working directory (demo-run/), so Connect finds a device at once.
# Without a display it runs the unattended demo under Xvfb instead: connect,
# blank calibration, solution calibration with 14.9 mA, a screenshot after
# each in demo-screenshots/, then QUIT.
#
# Usage: ./run.sh [--device] [--headless]
#   --device    use the attached instrument instead of the simulator
#   --headless  run the unattended demo even when a display is available
set -euo pipefail
cd "$(dirname "$0")"
case " $* " in
  *" -h "* | *" --help "*) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac
# Only what building and running the tool need (./test.sh installs the rest).
./scripts/setup.sh --run

# The program brings its manuals (Help) and translations with it.
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target QuillmereGen2 qmg2-sim

exec ./scripts/demo.sh "$@"
