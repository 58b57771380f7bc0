#!/usr/bin/env bash
# Builds the Debian package vision-suite_VERSION_ARCH.deb: a Release build
# of the programs alone (no tests, no benchmarks) in build-package/, with
# Debian's hardening flags, stripped by CPack. The package is left in the
# folder given (default: the top of the checkout), and its path is the last
# line printed; the build's own output goes to stderr.
#   scripts/package.sh [OUT_DIR]
# Install it with `sudo apt install ./vision-suite_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-$root}"
out=$(cd "${1:-$root}" && pwd)
"$root/scripts/setup.sh" >&2
build=$root/build-package

cd "$root"
# The flags Debian builds its own packages with (stack protector, fortified
# C library calls, read-only relocations, immediate binding).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The configuration itself is the preset "package" (CMakePresets.json).
cmake --preset package "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build --preset package -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2

rm -f "$build"/vision-suite_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/vision-suite_*.deb)
if [ "$out" != "$build" ]; then
  rm -f "$out"/vision-suite_*.deb
  cp "$deb" "$out/"
fi
echo "$out/$(basename "$deb")"
