#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages), builds, and starts the tool.
# With no instrument attached it serves the built-in device simulator as COM1
# in the tool's working directory (demo-run/), so Connect finds a device at once.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target QuillmereGen2 qmg2-sim

exec ./scripts/demo.sh "$@"
