#!/usr/bin/env bash
# Checks a built vision-suite package the way a user meets it: lintian
# finds no error, and, unpacked into a temporary folder, every program
# starts (given bad arguments it prints its usage or ends with its usual
# status), the package depends on what VisageFind needs beyond its
# libraries, VisageFind's desktop entry is valid and, started as the entry
# says or from another folder, finds its cascade and shows the dialog, and
# every manual page renders without a warning. A missing library, a file in the wrong place
# or a broken page shows here.
#   scripts/check-package.sh vision-suite_VERSION_ARCH.deb
# Needs an X server for VisageFind; without DISPLAY it starts its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: scripts/check-package.sh PACKAGE.deb" >&2
  exit 2
fi
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-xvfb.sh" "$0" "$deb"
fi

failures=0
fail() {
  echo "check-package: FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "check-package: ok: $*"; }

# ---- lintian: errors fail, the rest is shown
lintian_out=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if echo "$lintian_out" | grep -q '^E: '; then
  fail "lintian reports errors"
else
  pass "lintian reports no errors"
fi

# ---- unpacked
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
bin=$tmp/root/usr/bin
share=$tmp/root/usr/share

# Every program in usr/bin starts and links: run with arguments that end it
# before any window (none, for all but one), it ends by itself with a status
# of its own: no loader error (127), no crash (128 + signal), no hang (124).
# What each prints for such arguments is the bad-input corpus test's business.
# program | arguments
startups=(
  "trailsense|one two"  # with none it opens the camera
)
for path in "$bin"/*; do
  program=$(basename "$path")
  [ "$program" = VisageFind ] && continue  # started from its desktop entry below
  args=$(printf '%s\n' "${startups[@]}" | sed -n "s/^$program|//p")
  status=0
  # shellcheck disable=SC2086  # the arguments are words
  output=$(cd "$tmp" && QT_QPA_PLATFORM=offscreen timeout 60 "$path" $args 2>&1) || status=$?
  if { [ "$status" -ge 124 ] && [ "$status" -le 192 ]; } || grep -q 'error while loading shared libraries' <<<"$output"; then
    fail "$program${args:+ $args}: status $status; output:"$'\n'"$output"
  else
    pass "$program${args:+ $args}: starts (status $status)"
  fi
done
for program in scenelearn stillmodel trailsense huepatch overlaymix VisageFind makeclip scenescore scenescore-slurm; do
  [ -x "$bin/$program" ] || fail "$program is not in usr/bin"
done

# ---- the dependencies no library look-up finds
depends=$(dpkg-deb -f "$deb" Depends)
for package in opencv-data fonts-nanum qttranslations5-l10n; do
  if grep -qE "(^|, )$package( |,|$)" <<<"$depends"; then
    pass "the package depends on $package"
  else
    fail "the package does not depend on $package; Depends: $depends"
  fi
done

# ---- the desktop entry
desktop=$share/applications/visagefind.desktop
entry_key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }

# Starts VisageFind in folder $2 (the command $1 on the package's PATH) and
# checks that it shows its dialog, not the box about a missing cascade: the
# main dialog is taller than 209 pixels (its height in dialog units), the
# box a few lines. $3 names the run.
check_visagefind() {
  local command=$1 folder=$2 what=$3 log=$tmp/visagefind.log pid window height status=0
  (cd "$folder" && PATH="$bin:$PATH" HOME="$tmp/home" exec $command) >"$log" 2>&1 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VisageFind$' 2>/dev/null | head -n1 || true)
  if [ -z "$window" ]; then
    fail "VisageFind $what showed no window; output:"$'\n'"$(cat "$log")"
  else
    height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
    if [ "${height:-0}" -lt 209 ]; then
      fail "VisageFind $what shows a ${height}-pixel window, not its dialog; output:"$'\n'"$(cat "$log")"
    else
      pass "VisageFind $what shows its dialog"
    fi
    xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
  fi
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "VisageFind $what did not end on Escape"
  fi
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "VisageFind $what ended with status $status"
}

if [ ! -f "$desktop" ]; then
  fail "no usr/share/applications/visagefind.desktop"
else
  if desktop-file-validate "$desktop"; then pass "desktop entry is valid"; else fail "desktop-file-validate"; fi
  exec_key=$(entry_key Exec)
  icon_key=$(entry_key Icon)
  [ -x "$bin/$exec_key" ] || fail "the entry's Exec=$exec_key is not a program of the package"
  # No working folder: the program finds its cascade itself, and its file
  # dialog opens where the menu starts it (the home folder).
  [ -z "$(entry_key Path)" ] || fail "the entry sets a working folder (Path=$(entry_key Path))"
  for size in 16 32 48; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon_key.png
    if ! file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size,"; then
      fail "no $size x $size PNG for Icon=$icon_key"
    fi
  done
  # As the menu starts it (the entry's command in the home folder), and from
  # the PATH in another folder: neither holds the cascade.
  mkdir -p "$tmp/home" "$tmp/elsewhere"
  check_visagefind "$exec_key" "$tmp/home" "from its desktop entry"
  check_visagefind VisageFind "$tmp/elsewhere" "from another folder"
fi

# ---- manual pages: one per program, each renders without a warning
for path in "$bin"/*; do
  program=$(basename "$path")
  page=$share/man/man1/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "$program has no manual page"
    continue
  fi
  # The same call lintian makes.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null ||
    echo "man failed")
  if [ -n "$warnings" ]; then
    fail "man -l $program.1.gz:"$'\n'"$warnings"
    continue
  fi
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
  missing=""
  for section in NAME SYNOPSIS DESCRIPTION KEYS "EXIT STATUS" EXAMPLE; do
    grep -qx "$section" <<<"$text" || missing="$missing $section,"
  done
  if [ -n "$missing" ]; then
    fail "$program.1.gz lacks the sections${missing%,} (headings of docs/ pages: \"## Synopsis\", ...)"
  elif ! grep -q "^ *$program - ." <<<"$text"; then
    fail "$program.1.gz has no NAME line \"$program - summary\""
  else
    pass "man page $program(1)"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: all checks passed"
