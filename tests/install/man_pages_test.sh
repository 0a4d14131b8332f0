#!/usr/bin/env bash
# Every manual page formats without a warning, and every program that is built has its page:
#   man_pages_test.sh SOURCE_DIR PROGRAM...
set -euo pipefail
source=$1; shift
status=0
for page in "$source"/man/*.1 "$source"/man/ja/*.1; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$out" ]; then echo "$page:"; echo "$out"; status=1; fi
done
for program in "$@"; do
  [ -f "$source/man/$program.1" ] || { echo "no manual page for $program (man/$program.1)"; status=1; }
done
exit $status
