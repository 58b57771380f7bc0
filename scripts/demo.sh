#!/usr/bin/env bash
# Installs what is missing, builds the suite, writes a demo clip and runs the
# suite's main program on it in real windows.
#
# With no display, or with one that cannot be reached, it starts a private
# virtual screen (Xvfb, 1920 x 1080, with the openbox window manager),
# resumes the workbench at its pause at frame 50, saves a screenshot of its
# windows while it segments (build/demo/scenelearn.png), lets it play to the
# end of the clip and says where the picture is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
clip=$build/demo/demo.avi
picture=$build/demo/scenelearn.png
# shellcheck source=resume-at-pause.sh
. "$root/scripts/resume-at-pause.sh"

# Runs inside the private screen (scripts/with-xvfb.sh sets DISPLAY and runs
# the window manager).
on_private_screen() {
  local log pid status
  log=$(mktemp)
  cd "$build/bin"
  # Learns frames 1 to 29, segments from frame 30 on and pauses itself at frame 50.
  ./scenelearn 1 30 "$clip" > >(tee "$log") 2>&1 &
  pid=$!
  if ! resume_at_pause "$log" "$pid"; then
    echo "demo: the workbench did not reach its pause at frame 50" >&2
    kill "$pid" 2>/dev/null || true
    rm -f "$log"
    return 1
  fi
  echo "demo: resumed the workbench (key r)"
  # A moment of segmenting after the pause, then every window at once.
  sleep 1
  if kill -0 "$pid" 2>/dev/null; then
    import -window root "$picture"
  fi
  status=0
  wait "$pid" || status=$?
  rm -f "$log"
  if [ "$status" -ne 0 ]; then
    echo "demo: scenelearn ended with status $status" >&2
    return "$status"
  fi
  if [ ! -s "$picture" ]; then
    echo "demo: the workbench ended before the screenshot" >&2
    return 1
  fi
  echo "demo: screenshot of the workbench's windows: $picture"
}

if [ "${1:-}" = "--private-screen" ]; then
  on_private_screen
  exit $?
fi

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release
mkdir -p "$build/demo"
"$build/bin/makeclip" "$clip" --frames 300 --size 640x480 --seed 7
private_screen=
if [ -z "${DISPLAY:-}" ]; then
  private_screen="no display"
elif ! timeout 10 xdpyinfo >/dev/null 2>&1; then
  private_screen="the display $DISPLAY cannot be reached"
fi
if [ -n "$private_screen" ]; then
  echo "demo: $private_screen; running on a private virtual screen"
  rm -f "$picture"
  exec "$root/scripts/with-xvfb.sh" --window-manager "$0" --private-screen
fi
cd "$build/bin"
# Learns frames 1 to 29, segments from frame 30 on and pauses itself at frame 50.
exec ./scenelearn 1 30 "$clip"
