#!/usr/bin/env bash
# Installs the Debian packages that the unattended demo needs beyond those of
# scripts/setup.sh: the accessibility bus, through which the demo finds the
# panel's controls, and Python's D-Bus binding that reads it. Idempotent;
# runs as root or through sudo; never prompts.
set -euo pipefail

packages=(python3 python3-dbus dbus-daemon at-spi2-core)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq </dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
