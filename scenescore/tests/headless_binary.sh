#!/usr/bin/env bash
# The headless scorer needs no window toolkit: its own entries (readelf -d)
# name only the library's non-window modules, and of the libraries the
# loader would load for it (ldd: what it needs and what those need) none is
# Qt, GTK or the library's window module. X libraries may appear only
# where the library's core module itself brings them (Debian's OpenCV core
# links libGLX, which needs libX11 and libxcb, window or not): nothing of
# this program's own adds one.
#   headless_binary.sh BINARY
set -uo pipefail
binary=$1
toolkit_libraries='libQt|libgtk|libgdk|opencv_highgui'
x_libraries='^(libX[[:alnum:]]*|libxcb[[:alnum:]-]*)\.so'

if needed=$(readelf -d "$binary" | grep -E "NEEDED.*(Qt|gtk|gdk|highgui|\[libX[[:alnum:]]*\.so|\[libxcb)"); then
  echo "$binary names window libraries:"
  echo "$needed"
  exit 1
fi
if ! libraries=$(ldd "$binary" 2>&1); then
  echo "ldd cannot list the libraries of $binary:"
  echo "$libraries"
  exit 1
fi
if toolkit=$(grep -Ei "$toolkit_libraries" <<<"$libraries"); then
  echo "$binary loads a window toolkit:"
  echo "$toolkit"
  exit 1
fi
core=$(awk '/libopencv_core\.so/ {print $3}' <<<"$libraries")
core_libraries=""
if [ -n "$core" ]; then
  core_libraries=$(ldd "$core" | awk '{print $1}')
fi
failures=0
while read -r name _; do
  if grep -qE "$x_libraries" <<<"$name" && ! grep -qxF "$name" <<<"$core_libraries"; then
    echo "$binary loads $name, which the library's core does not bring"
    failures=$((failures + 1))
  fi
done <<<"$libraries"
[ "$failures" -eq 0 ] && echo "$binary: no window libraries of its own"
[ "$failures" -eq 0 ]
