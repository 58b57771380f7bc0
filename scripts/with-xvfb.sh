#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (one screen,
# 1920 x 1080 unless --size says otherwise), which is stopped afterwards.
# The command's exit status is returned. The server takes the lowest free
# display number of SUITE_XVFB_DISPLAYS (scripts/xvfb-display.sh).
#   scripts/with-xvfb.sh [--window-manager] [--size WxH] COMMAND [ARG ...]
# --window-manager  also runs the openbox window manager on the screen, as a
#                   desktop has one (window frames, placement, focus).
# --size WxH        the screen's size in pixels, such as 1366x768.
set -uo pipefail
window_manager=0
size=1920x1080
while true; do
  case "${1:-}" in
    --window-manager) window_manager=1; shift ;;
    --size)
      if ! [[ "${2:-}" =~ ^[1-9][0-9]{1,4}x[1-9][0-9]{1,4}$ ]]; then
        echo "with-xvfb: --size needs WIDTHxHEIGHT, such as 1366x768" >&2
        exit 2
      fi
      size=$2
      shift 2 ;;
    *) break ;;
  esac
done
fdfile=$(mktemp)
# The display number, from SUITE_XVFB_DISPLAYS, and the server, as every
# private screen of the suite gets them.
"$(cd "$(dirname "$0")" && pwd)/xvfb-display.sh" --size "$size" 3>"$fdfile" &
xvfb_pid=$!
for _ in $(seq 1 300); do
  [ -s "$fdfile" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$fdfile" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  rm -f "$fdfile"
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    exit 1
  fi
  # Ended by itself: a bad SUITE_XVFB_DISPLAYS (2, told above) or no free number (1).
  wait "$xvfb_pid"
  exit $?
fi
export DISPLAY=":$(head -n1 "$fdfile")"
rm -f "$fdfile"
wm_pid=
if [ "$window_manager" = 1 ]; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  # Ready once it answers as the screen's window manager.
  for _ in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
"$@"
status=$?
[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
