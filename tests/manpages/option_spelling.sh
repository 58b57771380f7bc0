#!/usr/bin/env bash
# Every manual page, rendered as a terminal shows it, spells each of its
# program's options with ASCII hyphens, so that a command copied from the page
# works: no option may come out with a typographic dash (an en dash for
# "--", say), and every long option the docs/ page names ("--csv") must be
# found in the rendered page exactly as written.
#   option_spelling.sh MAN_DIR DOCS_DIR
set -uo pipefail
man_dir=$1
docs_dir=$2
export LC_ALL=C.UTF-8
failures=0
pages=0
for page in "$man_dir"/*.1.gz; do
  pages=$((pages + 1))
  program=$(basename "$page" .1.gz)
  source=$docs_dir/$(tr '[:upper:]' '[:lower:]' <<<"$program").md
  # Wide lines, so that no option is broken at a line end.
  rendered=$(MANWIDTH=400 man -E UTF-8 -l "$page" 2>&1) || { echo "$program: man cannot render $page"; failures=$((failures + 1)); continue; }
  # A dash other than "-" right before a letter: an option mangled.
  if bad=$(grep -nP '(?<![[:alnum:]])[\x{2010}-\x{2015}\x{2212}]+[[:alpha:]]' <<<"$rendered"); then
    echo "$program: options with a typographic dash:"
    echo "$bad"
    failures=$((failures + 1))
  fi
  for option in $(grep -oE -- '(^|[^[:alnum:]-])--[[:alpha:]][[:alnum:]-]*' "$source" | sed 's/^[^-]*//' | sort -u); do
    if ! grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$rendered"; then
      echo "$program: $option (in $source) is not in the rendered page as typed"
      failures=$((failures + 1))
    fi
  done
done
if [ "$pages" -eq 0 ]; then
  echo "no manual pages in $man_dir"
  exit 1
fi
[ "$failures" -eq 0 ]
