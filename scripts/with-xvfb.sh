#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (one screen,
# 1920 x 1080 unless --size says otherwise), which is stopped afterwards.
# The command's exit status is returned.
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
# -noreset: without it the server resets whenever its last client leaves and
# refuses the next program that connects during the reset.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$fdfile" ] && break
  sleep 0.1
done
if [ ! -s "$fdfile" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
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
