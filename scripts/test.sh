#!/usr/bin/env bash
# Installs what is missing, builds the suite with its tests and runs them all.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
# Tests of real windows run one at a time under a private Xvfb server;
# everything else runs in parallel. The normal pass then builds and checks
# the Debian package (scripts/package.sh, scripts/check-package.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

if [ "${1:-}" = "--sanitize" ]; then
  build=$root/build-sanitize
  "$root/scripts/build.sh" --preset sanitize
  # Full unwinding, so that leak reports from inside the libraries show whose they are.
  export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
else
  build=$root/build
  "$root/scripts/build.sh" --preset release
fi

jobs=$(nproc)
"$root/scripts/with-xvfb.sh" bash -c "
  ctest --test-dir '$build' --output-on-failure -LE xwindow -j $jobs && \
  ctest --test-dir '$build' --output-on-failure -L xwindow
"

# The Debian package, once (not in the sanitizer pass): built, checked with
# lintian, unpacked, its programs run, its desktop entry and manual pages
# checked.
if [ "${1:-}" != "--sanitize" ]; then
  deb=$("$root/scripts/package.sh" "$root/build-package" | tail -n1)
  "$root/scripts/with-xvfb.sh" "$root/scripts/check-package.sh" "$deb"
fi
