#!/usr/bin/env bash
# Builds the benchmarks (without the tests, so GoogleTest is not needed) and
# runs each of them; each sets its own thread counts and prints its ratios.
#   scripts/bench.sh [benchmark-name ...]   e.g. scripts/bench.sh huepatch_bench
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$root/build-bench
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DSUITE_BUILD_TESTS=OFF -DSUITE_BUILD_BENCHMARKS=ON
cd "$build/bin"
if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <(find . -maxdepth 1 -type f -name '*_bench' -perm -u+x -printf '%f\n' | sort)
fi
for b in "${names[@]}"; do
  echo "=== $b"
  "./$b"
done
