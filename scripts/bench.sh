#!/usr/bin/env bash
# Builds the benchmarks (without the tests, so GoogleTest is not needed) and
# runs each of them; each sets its own thread counts and prints its ratios.
#   scripts/bench.sh [benchmark-name ...]   e.g. scripts/bench.sh huepatch_bench
# A name that is no benchmark ends it with status 2 and the list of names,
# before anything is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The names, as the bench/ folders declare them.
mapfile -t known < <(sed -n 's/^ *suite_add_benchmark(NAME \([A-Za-z0-9_]*\).*/\1/p' "$root"/bench/*/CMakeLists.txt | sort)
for name in "$@"; do
  if ! printf '%s\n' "${known[@]}" | grep -qxF -- "$name"; then
    echo "bench: there is no benchmark \"$name\"; the benchmarks are:" >&2
    printf '  %s\n' "${known[@]}" >&2
    exit 2
  fi
done
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=("${known[@]}")
fi
"$root/scripts/setup.sh"
build=$root/build-bench
"$root/scripts/build.sh" --preset bench
cd "$build/bin"
for b in "${names[@]}"; do
  echo "=== $b"
  "./$b"
done
