#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (one 1920 x 1080
# screen, the desktop the window placement tests expect), which is stopped
# afterwards. The command's exit status is returned.
#   scripts/with-xvfb.sh [--window-manager] COMMAND [ARG ...]
# --window-manager  also runs the openbox window manager on the screen, as a
#                   desktop has one (window frames, placement, focus).
set -uo pipefail
window_manager=0
if [ "${1:-}" = "--window-manager" ]; then
  window_manager=1
  shift
fi
fdfile=$(mktemp)
# -noreset: without it the server resets whenever its last client leaves and
# refuses the next program that connects during the reset.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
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
