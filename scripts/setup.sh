#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Idempotent: asks apt only for packages that are missing. With --package
# only those that building the Debian package needs (scripts/package.sh);
# with --windows only those that the Windows build needs. Runs as root or
# through sudo; never prompts.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  # the package: dpkg-buildflags and dpkg-shlibdeps; CPack runs file on every binary
  dpkg-dev file
  # the manuals' PDFs, which every build makes, need a font
  fonts-dejavu-core
)
test_packages=(
  # the package's checks
  lintian desktop-file-utils appstream
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool imagemagick xauth x11-utils
  # the certificate and manual tests read the PDFs back (pdftotext, pdfinfo)
  poppler-utils
  # the unattended demo finds the panel's controls over the accessibility bus, and the
  # accessibility tests read the panels there (dbus-run-session is in dbus-daemon)
  python3 python3-dbus dbus-daemon at-spi2-core
)
# The Windows build and its tests under Wine (scripts/windows.sh).
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64)
case ${1:-} in
  --package) ;;
  --windows) packages=("${windows_packages[@]}") ;;
  *) packages+=("${test_packages[@]}" "${windows_packages[@]}") ;;
esac

qmg2_apt_install "${packages[@]}"
