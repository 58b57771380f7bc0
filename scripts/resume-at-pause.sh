# Sourced by demo.sh and fps.sh, which run the workbench in real windows:
#   resume_at_pause LOG PID
# waits (up to a minute) until the workbench running as PID has written its
# pause line at frame 50 into LOG, finds its "Raw" window, focuses it and
# presses r to resume it. Sets resumed_at (date +%s.%N) just before the key.
# Returns 1, the key unsent, when the workbench ended or never paused, or
# shows no window.
pause_line="Video paused for your convienience at frame 50"

resume_at_pause() {
  local log=$1 pid=$2 window=
  resumed_at=
  for _ in $(seq 1 600); do
    grep -q "$pause_line" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$pause_line" "$log" || return 1
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name '^Raw$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || return 1
  # Activation asks the window manager; without one a plain focus lands.
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" >/dev/null 2>&1 || true
  sleep 0.2
  resumed_at=$(date +%s.%N)
  xdotool key r
}
