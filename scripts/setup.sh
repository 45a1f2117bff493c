#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Idempotent: asks apt only for packages that are missing. Without an
# option everything (./test.sh); with --run only what building the program
# (its manuals and translations included) and running it need (./run.sh);
# with --demo what the unattended demo adds (scripts/demo.sh without a
# display); with --package only what building the Debian package needs
# (scripts/package.sh); with --windows only what the Windows build needs;
# --sources switches on the Debian source packages (apt-get source);
# --sizes prints what each set takes on disk with all it depends on, from
# apt's package lists, beyond Debian's required and important base. Runs as
# root or through sudo; never prompts.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  # the stations' Ed25519 keys and the record's signatures
  libsodium-dev
  # the package: dpkg-buildflags and dpkg-shlibdeps; CPack runs file on every binary
  dpkg-dev file
  # the manuals' PDFs, which every build makes, need a font; the panels and the
  # certificates draw Chinese, Japanese and Korean names with the second
  fonts-dejavu-core fonts-droid-fallback
  # the translations' .qm files, which every build makes (lrelease), and their check (lupdate)
  qt6-l10n-tools
)
# Running the program from ./run.sh: the display check (xdpyinfo) and Help's
# opener of the manuals (xdg-open).
run_packages=(x11-utils xdg-utils)
# The unattended demo: its X server, keyboard and screenshots, and the
# accessibility bus on which it finds the panel's controls.
demo_packages=(xvfb xdotool imagemagick xauth x11-utils python3 python3-dbus dbus-daemon at-spi2-core)
test_packages=(
  # the package's checks
  lintian desktop-file-utils appstream
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # the certificate and manual tests read the PDFs back (pdftotext, pdfinfo)
  poppler-utils
  # the accessibility tests read the panels over the accessibility bus as the unattended
  # demo does (dbus-run-session is in dbus-daemon): the demo's packages below
)
# The Windows build and its tests under Wine (scripts/windows.sh); Qt for
# Windows is built from qtbase's Debian source with the host's Qt tools
# (scripts/windows-qt.sh), the installer with NSIS, and the manuals with a
# tool built for this machine (scripts/windows-installer.sh). libsodium for
# Windows is built from its Debian source with autotools (scripts/windows-sodium.sh).
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64
  build-essential qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev fonts-dejavu-core
  qt6-l10n-tools fonts-droid-fallback dpkg-dev nsis libsodium-dev autoconf automake libtool
  # signing the installer (osslsigncode) and CI's throw-away certificate (openssl)
  osslsigncode openssl)
# The installed size of packages and of everything they depend on (not the
# recommendations, which the scripts do not install), less the base system.
sizes() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" 2>/dev/null | grep -v '^[ <]' | sort -u |
    xargs apt-cache show --no-all-versions 2>/dev/null |
    awk '/^Package:/ {p = $2} /^Priority:/ {q = $2} /^Installed-Size:/ {k = $2}
         /^$/ {if (p != "" && q != "required" && q != "important") {n++; t += k} p = ""}
         END {printf "%d packages, %.0f MiB\n", n, t / 1024}'
}

case ${1:-} in
  --sizes)
    echo "--run (./run.sh): $(sizes "${packages[@]}" "${run_packages[@]}")"
    echo "--run and --demo (./run.sh without a display): $(sizes "${packages[@]}" "${run_packages[@]}" "${demo_packages[@]}")"
    echo "everything (./test.sh): $(sizes "${packages[@]}" "${run_packages[@]}" "${test_packages[@]}" \
      "${demo_packages[@]}" "${windows_packages[@]}")"
    exit 0 ;;
  --package) ;;
  --run) packages+=("${run_packages[@]}") ;;
  --demo) packages=("${demo_packages[@]}") ;;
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
  "") packages+=("${run_packages[@]}" "${test_packages[@]}" "${demo_packages[@]}" "${windows_packages[@]}") ;;
  *) sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac

qmg2_apt_install "${packages[@]}"
