#!/usr/bin/env bash
# Frame rates of the real programs, end to end: scenelearn and trailsense on
# MJPEG clips of 640x480, 1280x720 and 1920x1080 (or other sizes, 3840x2160
# among them), in real windows on a private virtual screen (Xvfb 1920x1080
# with the openbox window manager), with the CPU time the process spends per
# shown frame, and the key wait's own ceiling in the same X server. Not a
# test.
#
#   scripts/fps.sh [--bin DIR] [--frames N] [--repeat R] [--sizes "WxH ..."]
#                  [--cores N | --cpus LIST]
#
# --bin     folder with makeclip, scenelearn, trailsense and keywait-ceiling
#           (default build/bin; built in Release when missing)
# --frames  frames per clip (default 300); --repeat  runs per cell (default 3)
# --cores   runs everything (the programs, the X server and the window
#           manager) on N cores only, the first N the machine numbers
#           (taskset); --cpus gives the cores as a list instead ("4-7", "0,2").
#           Default: all cores.
#
# Both rates count the frames after frame 50, to the end of the clip, with the
# programs' 10 ms key wait and their window drawing included:
#   scenelearn: it pauses itself at frame 50; the time runs from the 'r' key
#     that resumes it to the exit of the process at the end of the clip.
#   trailsense: the difference of the run times of a clip of N frames and of
#     its first 51 frames, so that start-up and window creation cancel out.
# The CPU time per frame (user + system, all threads, seconds) counts the
# same frames: for scenelearn from the resume to the exit, for trailsense the
# difference of the two runs. The ceiling rows give the rate of a loop that
# only shows the program's pictures (five windows, or the tracker's one, at
# the size the windows show) and waits 10 ms for a key (keywait-ceiling).
# Each cell prints the lowest and the highest rate of the runs and the
# median CPU time per frame.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
frames=300
repeat=3
sizes="640x480 1280x720 1920x1080"
# shellcheck source=resume-at-pause.sh
. "$root/scripts/resume-at-pause.sh"
cpus=
on_private_screen=0
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --private-screen) on_private_screen=1; shift ;;  # set by the script itself
    --bin) bin=$(cd "$2" && pwd); shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --cores) cpus=0-$(($2 - 1)); shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--frames N] [--repeat R] [--sizes \"WxH ...\"] [--cores N | --cpus LIST]" >&2; exit 2 ;;
  esac
done
if [ "$frames" -le 60 ]; then
  echo "fps: --frames must be more than 60" >&2
  exit 2
fi
if [ "$on_private_screen" = 0 ]; then
  "$root/scripts/setup.sh"
  for tool in Xvfb openbox xdotool wmctrl stdbuf /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "fps: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
  if [ ! -x "$bin/scenelearn" ] || [ ! -x "$bin/trailsense" ] || [ ! -x "$bin/makeclip" ] ||
    [ ! -x "$bin/keywait-ceiling" ]; then
    "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
    args+=(--bin "$root/build/bin")
  fi
  # The private screen and its window manager, on the chosen cores: every
  # process started from here on inherits the affinity.
  pin=()
  if [ -n "$cpus" ]; then
    command -v taskset >/dev/null || { echo "fps: taskset is missing (util-linux)" >&2; exit 1; }
    pin=(taskset -c "$cpus")
  fi
  exec "${pin[@]}" "$root/scripts/with-xvfb.sh" --window-manager "$0" "${args[@]}" --private-screen
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
rate() { awk -v n="$1" -v t="$2" 'BEGIN { if (t > 0) printf "%.1f", n / t; else print "?" }'; }

# Waits up to $2 seconds for process $1 to end.
wait_exit() {
  local pid=$1 limit=$2 start
  start=$(now)
  while kill -0 "$pid" 2>/dev/null; do
    if awk -v s="$start" -v e="$(now)" -v l="$limit" 'BEGIN { exit !(e - s > l) }'; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      return 1
    fi
    sleep 0.01
  done
  wait "$pid" 2>/dev/null || true
}

# CPU seconds (user + system) that process $1 has used so far.
cpu_of() {
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / tick }' "/proc/$1/stat" 2>/dev/null || echo 0
}

# CPU seconds (user + system) that /usr/bin/time wrote into file $1.
cpu_in() { awk 'END { print $1 + $2 }' "$1"; }

# scenelearn on clip $1 of N frames: prints "RATE CPU-PER-FRAME" for the
# frames after the pause.
scenelearn_rate() {
  local clip=$1 log=$work/scenelearn.log times=$work/scenelearn.time pid child t1 cpu_at_resume
  : >"$log"
  stdbuf -oL /usr/bin/time -f "%U %S" -o "$times" "$bin/scenelearn" 1 30 "$clip" >"$log" 2>&1 &
  pid=$!
  resume_at_pause "$log" "$pid" || { kill "$pid" 2>/dev/null; echo "? ?"; return; }
  child=$(pgrep -P "$pid" | head -n1)
  cpu_at_resume=$(cpu_of "$child")
  wait_exit "$pid" 600 || { echo "? ?"; return; }
  t1=$(now)
  echo "$(rate $((frames - 51)) "$(awk -v a="$resumed_at" -v b="$t1" 'BEGIN { print b - a }')")" \
    "$(awk -v a="$cpu_at_resume" -v b="$(cpu_in "$times")" -v n=$((frames - 51)) 'BEGIN { printf "%.4f", (b - a) / n }')"
}

# "SECONDS CPU" trailsense takes to play clip $1 to its end.
trailsense_seconds() {
  local pid t0 t1 times=$work/trailsense.time
  t0=$(now)
  /usr/bin/time -f "%U %S" -o "$times" "$bin/trailsense" "$1" >/dev/null 2>&1 &
  pid=$!
  wait_exit "$pid" 600 || { echo "-1 0"; return; }
  t1=$(now)
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$(cpu_in "$times")"
}

# "RATE CPU-PER-FRAME" of trailsense for the frames after frame 50.
trailsense_rate() {
  local long short
  long=$(trailsense_seconds "$1")
  short=$(trailsense_seconds "$2")
  echo "$(rate $((frames - 51)) "$(awk -v l="${long% *}" -v s="${short% *}" 'BEGIN { print (l < 0 || s < 0) ? -1 : l - s }')")" \
    "$(awk -v l="${long#* }" -v s="${short#* }" -v n=$((frames - 51)) 'BEGIN { printf "%.4f", (l - s) / n }')"
}

# The key-wait ceiling for windows of program $2 showing frames of size $1.
ceiling_rate() {
  "$bin/keywait-ceiling" "$1" "$2" "$frames" 2>/dev/null | sed -n 's/^ceiling: \([0-9.]*\) fps$/\1/p' | grep . || echo "?"
}

# "lo-hi" of the numbers given, or the one number.
span() {
  printf '%s\n' "$@" | awk '$1 != "?" { v[n++] = $1 + 0 } END {
    if (n == 0) { print "?"; exit }
    lo = hi = v[0]; for (i = 1; i < n; i++) { if (v[i] < lo) lo = v[i]; if (v[i] > hi) hi = v[i] }
    if (lo == hi) printf "%.1f fps", lo; else printf "%.1f-%.1f fps", lo, hi }'
}

# The median of the numbers given, as CPU seconds.
median_cpu() {
  printf '%s\n' "$@" | awk '$1 != "?" { print $1 + 0 }' | sort -g | awk '{ v[n++] = $1 } END {
    if (n == 0) { print "?"; exit }
    m = (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2; printf "%.3f s", m }'
}

declare -A cell
for size in $sizes; do
  "$bin/makeclip" "$work/clip_$size.avi" --codec MJPG --size "$size" --frames "$frames" --seed 7 >/dev/null
  "$bin/makeclip" "$work/short_$size.avi" --codec MJPG --size "$size" --frames 51 --seed 7 >/dev/null
  runs_s=() cpus_s=() runs_t=() cpus_t=() runs_cw=() runs_ct=()
  for _ in $(seq 1 "$repeat"); do
    read -r r c < <(scenelearn_rate "$work/clip_$size.avi")
    runs_s+=("$r") cpus_s+=("$c")
    read -r r c < <(trailsense_rate "$work/clip_$size.avi" "$work/short_$size.avi")
    runs_t+=("$r") cpus_t+=("$c")
    runs_cw+=("$(ceiling_rate "$size" workbench)")
    runs_ct+=("$(ceiling_rate "$size" tracker)")
  done
  cell[scenelearn,$size]="$(span "${runs_s[@]}"), $(median_cpu "${cpus_s[@]}")"
  cell[trailsense,$size]="$(span "${runs_t[@]}"), $(median_cpu "${cpus_t[@]}")"
  cell[ceiling5,$size]=$(span "${runs_cw[@]}")
  cell[ceiling1,$size]=$(span "${runs_ct[@]}")
  echo "fps: $size scenelearn ${runs_s[*]} (cpu/frame ${cpus_s[*]}), trailsense ${runs_t[*]} (cpu/frame ${cpus_t[*]})," \
    "ceiling ${runs_cw[*]} (5 windows), ${runs_ct[*]} (1 window)" >&2
done

header="| program |"
rule="|---|"
for size in $sizes; do
  header+=" ${size/x/ x } |"
  rule+="---|"
done
echo "$header"
echo "$rule"
for row in scenelearn trailsense ceiling5 ceiling1; do
  case $row in
    ceiling5) line="| key-wait ceiling, 5 windows |" ;;
    ceiling1) line="| key-wait ceiling, 1 window |" ;;
    *) line="| \`$row\` |" ;;
  esac
  for size in $sizes; do line+=" ${cell[$row,$size]} |"; done
  echo "$line"
done
echo "(frames per second, CPU seconds per shown frame; $(nproc) cores${cpus:+ ($cpus)}, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end, $frames frames per clip, $repeat runs per cell)"
