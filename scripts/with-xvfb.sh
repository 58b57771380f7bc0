#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server (one 1920 x 1080
# screen, the desktop the window placement tests expect), which is stopped
# afterwards. The command's exit status is returned.
set -uo pipefail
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
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
