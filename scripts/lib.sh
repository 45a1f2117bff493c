# scripts/lib.sh - what the project's scripts share: Debian packages, the
# processes a script starts, waits on a condition, an X server of the
# script's own and the device simulator. Sourced, not run:
#   . "$root/scripts/lib.sh"
# A script that uses a wait (qmg2_wait_for, qmg2_start_xvfb, qmg2_start_sim)
# defines fail MESSAGE, which reports and exits non-zero.

# ---- Debian packages ----------------------------------------------------------

qmg2_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Runs "$@" as root: directly when the script runs as root, else through
# sudo -n (which never prompts).
qmg2_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi
}

# Reads the package lists (apt-get update), without prompting.
qmg2_apt_update() {
  qmg2_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
}

# Installs those of the packages named that are missing, as root or through
# sudo -n; never prompts. The package lists are read once per script.
qmg2_apt_updated=0
qmg2_apt_install() {
  local missing=() p
  for p in "$@"; do
    qmg2_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  if [ "$qmg2_apt_updated" = 0 ]; then
    qmg2_apt_update && qmg2_apt_updated=1
  fi
  qmg2_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" </dev/null
}

# ---- builds for Windows from Debian's sources, cached outside the clone ---------

# Takes the lock of the cached build INSTALL (one build at a time for a key:
# a second run waits for the first and then reuses what it built) and
# tells whether it is there already: 0 when FILE (relative to INSTALL)
# exists, after one line on standard error; 1 when it must be built.
# Usage: qmg2_cached_build_ready NAME WHAT INSTALL FILE
qmg2_cached_build_ready() {
  mkdir -p "$(dirname "$3")"
  exec 9>"$3.lock"
  flock 9
  [ -f "$3/$4" ] || return 1
  echo "$1: reused $2 for Windows (cached in $3)" >&2
}

# Unpacks the Debian source package PACKAGE=VERSION (its patches applied)
# into WORK/src and prints the folder of its source tree: deb-src entries for
# the machine's own Debian sources are switched on first (idempotent). Exits
# the script, saying why, when that fails.  Usage: qmg2_debian_source NAME PACKAGE VERSION WORK
qmg2_debian_source() {
  ./scripts/setup.sh --sources >&2
  rm -rf "$4"
  mkdir -p "$4/src"
  (cd "$4/src" && apt-get source -qq "$2=$3" >/dev/null 2>&1) ||
    { echo "$1: apt-get source $2=$3 failed" >&2; exit 1; }
  local src
  src=$(find "$4/src" -mindepth 1 -maxdepth 1 -type d -name "$2-*" | head -n 1)
  [ -n "$src" ] || { echo "$1: no $2 source in $4/src" >&2; exit 1; }
  echo "$src"
}

# ---- processes the script started --------------------------------------------

qmg2_pids=()
qmg2_track() { qmg2_pids+=("$1"); }

# Stops every tracked process, the newest first, and waits for each.
qmg2_stop_all() {
  local i
  for ((i = ${#qmg2_pids[@]} - 1; i >= 0; i--)); do
    kill "${qmg2_pids[i]}" 2>/dev/null || true
    wait "${qmg2_pids[i]}" 2>/dev/null || true
  done
  qmg2_pids=()
}

# ---- waits ----------------------------------------------------------------------

# Runs "$@" until it succeeds; after LIMIT seconds fails with "no WHAT after
# LIMIT s". Tries again every $qmg2_wait_interval seconds (default 1); a
# script that defines qmg2_wait_check WHAT has it called before each try
# again (to fail at once when what it waits for can no longer come).
qmg2_wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    if declare -F qmg2_wait_check >/dev/null; then qmg2_wait_check "$what"; fi
    [ $SECONDS -lt $end ] || fail "no $what after $limit s"
    sleep "${qmg2_wait_interval:-1}"
  done
}

# ---- an X server of the script's own ---------------------------------------------

# Starts Xvfb (1024x768, no TCP) on the first free display, its log in
# DIR/xvfb.log; waits up to LIMIT seconds (default 20) for it and exports
# DISPLAY.
qmg2_start_xvfb() {
  local dir=$1 limit=${2:-20} qmg2_wait_interval=0.2
  # Xvfb picks the first free display and writes its number to fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  qmg2_track $!
  qmg2_wait_for "$limit" "X server (Xvfb)" test -s "$dir/display"
  DISPLAY=:$(head -n 1 "$dir/display")
  export DISPLAY
}

# ---- the device simulator ----------------------------------------------------------

# Starts the simulator SIM serving the device as COM1 in DIR, its output in
# LOG, with the further options given; waits up to 10 s for its READY line
# and fails at once, with its output, when it ends before. Leaves its pid in
# qmg2_sim_pid.
qmg2_start_sim() {
  local sim=$1 dir=$2 log=$3 qmg2_wait_interval=0.1
  shift 3
  "$sim" --dir "$dir" --com 1 "$@" >"$log" 2>&1 &
  qmg2_sim_pid=$!
  qmg2_track "$qmg2_sim_pid"
  qmg2_wait_for 10 "simulator on COM1 in $dir" qmg2_sim_ready "$log"
}

qmg2_sim_ready() {
  grep -q '^READY ' "$1" 2>/dev/null && return 0
  kill -0 "$qmg2_sim_pid" 2>/dev/null || fail "the simulator ended before it was ready: $(cat "$1")"
  return 1
}
