#!/usr/bin/env bash
# Installs what is missing, builds the suite, writes a demo clip and runs the
# suite's main program on it in real windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$root/build
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release
mkdir -p "$build/demo"
clip=$build/demo/demo.avi
"$build/bin/makeclip" "$clip" --frames 300 --size 640x480 --seed 7
if [ -z "${DISPLAY:-}" ]; then
  echo "demo: no display; running without windows (QT_QPA_PLATFORM=offscreen)"
  export QT_QPA_PLATFORM=offscreen
fi
cd "$build/bin"
# Learns frames 1 to 29, segments from frame 30 on and pauses itself at frame 50.
exec ./scenelearn 1 30 "$clip"
