#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Idempotent: asks apt only for packages that are missing. With --package
# only those that building the Debian package needs (scripts/package.sh);
# with --windows only those that the Windows build needs; --sources switches
# on the Debian source packages (apt-get source). Runs as root or through
# sudo; never prompts.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  # the package: dpkg-buildflags and dpkg-shlibdeps; CPack runs file on every binary
  dpkg-dev file
  # the manuals' PDFs, which every build makes, need a font; the panels and the
  # certificates draw Chinese, Japanese and Korean names with the second
  fonts-dejavu-core fonts-droid-fallback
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
# The Windows build and its tests under Wine (scripts/windows.sh); Qt for
# Windows is built from qtbase's Debian source with the host's Qt tools
# (scripts/windows-qt.sh), the installer with NSIS, and the manuals with a
# tool built for this machine (scripts/windows-installer.sh).
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64
  build-essential qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev fonts-dejavu-core
  fonts-droid-fallback dpkg-dev nsis)
case ${1:-} in
  --package) ;;
  --windows) packages=("${windows_packages[@]}") ;;
  --sources)
    # apt-get source: the source entries of the machine's own Debian
    # sources switched on (deb822 files: "Types: deb" gains deb-src; a
    # one-line file gains a deb-src twin of each deb line), once.
    changed=0
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && grep -q '^URIs:.*debian' "$f" && grep -qx 'Types: deb' "$f" || continue
      qmg2_as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
      changed=1
    done
    f=/etc/apt/sources.list
    if [ -f "$f" ] && grep -q '^deb .*debian' "$f" && ! grep -q '^deb-src ' "$f"; then
      sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$f" | qmg2_as_root tee -a "$f" >/dev/null
      changed=1
    fi
    if [ $changed = 1 ] || ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then
      qmg2_apt_update
    fi
    exit 0 ;;
  *) packages+=("${test_packages[@]}" "${windows_packages[@]}") ;;
esac

qmg2_apt_install "${packages[@]}"
