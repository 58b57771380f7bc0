#!/usr/bin/env bash
# Configures and builds the suite with one of the configurations in
# CMakePresets.json (release unless --preset names another), in the preset's
# own folder or in BUILD_DIR.
#   scripts/build.sh [--preset NAME] [BUILD_DIR] [extra cmake options...]
# The presets: release (build/), sanitize (build-sanitize/), bench
# (build-bench/) and package (build-package/); `cmake --list-presets`
# lists them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=release
if [ "${1:-}" = "--preset" ]; then
  preset=${2:?build: --preset needs a name (cmake --list-presets lists them)}
  shift 2
fi
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$(mkdir -p "$1" && cd "$1" && pwd)
  shift
  (cd "$root" && cmake --preset "$preset" -B "$build" "$@" >/dev/null)
  cmake --build "$build" -j "$(nproc)"
else
  (cd "$root" && cmake --preset "$preset" "$@" >/dev/null)
  (cd "$root" && cmake --build --preset "$preset" -j "$(nproc)")
fi
