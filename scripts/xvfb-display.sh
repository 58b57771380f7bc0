#!/usr/bin/env bash
# The one place where the suite picks an X display number and starts its
# private X servers (scripts/with-xvfb.sh, the tests' private screens) and
# where tests find a display with nobody on it.
#
# The numbers come from SUITE_XVFB_DISPLAYS, "FIRST-LAST" or a single
# number (default 0-59535, every number an X server can take), so that a
# machine that keeps some display numbers for itself can give the suite a
# range of its own, such as SUITE_XVFB_DISPLAYS=700-799.
#
#   scripts/xvfb-display.sh [--size WxH]
#       Starts Xvfb (one screen of WxH, 1920x1080 unless given, 24 bits, no
#       TCP, no reset when its last client leaves) on the lowest free number
#       of the range, and once it accepts clients writes that number and a
#       newline to file descriptor 3, as Xvfb's -displayfd does. It runs
#       until it gets SIGTERM, SIGINT or SIGHUP, which stops the server.
#   scripts/xvfb-display.sh --unused
#       Prints the highest number of the range that no X server uses (no
#       lock file, no socket file, no abstract socket), for a test of a
#       display nobody answers on.
#       Servers are started from the bottom of the range, so the top stays
#       free longest.
# Status 2 for a bad range or argument, 1 when no number of the range is
# free or the server does not start.
set -uo pipefail

range=${SUITE_XVFB_DISPLAYS:-0-59535}
if [[ "$range" =~ ^([0-9]{1,5})-([0-9]{1,5})$ ]]; then
  first=$((10#${BASH_REMATCH[1]}))
  last=$((10#${BASH_REMATCH[2]}))
elif [[ "$range" =~ ^[0-9]{1,5}$ ]]; then
  first=$((10#$range))
  last=$first
else
  echo "xvfb-display: SUITE_XVFB_DISPLAYS must be FIRST-LAST or one display number, such as 700-799 (it is \"$range\")" >&2
  exit 2
fi
if [ "$first" -gt "$last" ] || [ "$last" -gt 59535 ]; then
  echo "xvfb-display: SUITE_XVFB_DISPLAYS must run from a lower to a higher number, 59535 at most (it is \"$range\")" >&2
  exit 2
fi

# The numbers whose abstract socket is bound: servers of other folders
# named /tmp (other containers, say) show only there, and clients reach
# them before any socket file.
declare -A bound=()
if [ -r /proc/net/unix ]; then
  while read -r n; do bound[$n]=1; done < <(sed -n 's|.* @/tmp/\.X11-unix/X\([0-9]*\)$|\1|p' /proc/net/unix)
fi
# Whether an X server (or one that died without cleaning up) holds `n`.
taken() { [ -n "${bound[$1]:-}" ] || [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ]; }

if [ "${1:-}" = "--unused" ]; then
  for ((n = last; n >= first; n--)); do
    if ! taken "$n"; then
      echo "$n"
      exit 0
    fi
  done
  echo "xvfb-display: every display number of $first-$last is in use" >&2
  exit 1
fi

size=1920x1080
if [ "${1:-}" = "--size" ]; then
  if ! [[ "${2:-}" =~ ^[1-9][0-9]{1,4}x[1-9][0-9]{1,4}$ ]]; then
    echo "xvfb-display: --size needs WIDTHxHEIGHT, such as 1366x768" >&2
    exit 2
  fi
  size=$2
  shift 2
fi
if [ $# -gt 0 ]; then
  echo "usage: scripts/xvfb-display.sh [--size WxH] 3>FILE | scripts/xvfb-display.sh --unused" >&2
  exit 2
fi
if ! { true >&3; } 2>/dev/null; then
  echo "xvfb-display: file descriptor 3 must be open: the display number is written there" >&2
  exit 2
fi

xvfb_pid=
stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  exit 0
}
trap stop TERM INT HUP

ready=$(mktemp)
trap 'rm -f "$ready"' EXIT
# A number can be taken between the check and the server's start (by
# another developer's test, say); the server then exits at once and the
# next free number is tried.
tries=0
for ((n = first; n <= last && tries < 20; n++)); do
  taken "$n" && continue
  tries=$((tries + 1))
  # -noreset: without it the server resets whenever its last client leaves
  # and refuses the next program that connects during the reset.
  Xvfb ":$n" -displayfd 4 -screen 0 "${size}x24" -nolisten tcp -noreset 4>"$ready" 3>&- </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$ready" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$ready" ]; then
    echo "$n" >&3
    exec 3>&-
    # Until a signal stops the server, or it ends by itself.
    wait "$xvfb_pid"
    exit 0
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
echo "xvfb-display: Xvfb did not start on any free display number of $first-$last" >&2
exit 1
