#!/usr/bin/env bash
# Refreshes the output the pages' examples show (README.md, docs/*.md): runs
# every example marked "<!-- example output -->" with the programs of the
# build and writes what it prints into its block. With --check it changes
# nothing and fails, showing the differences, when a page shows anything
# else; CTest runs that check (doc_examples). The markers are described in
# scripts/doc_examples.py.
#   scripts/doc-examples.sh [--check] [--bin BUILD/bin] [PAGE.md ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/scripts/doc_examples.py" "$@"
