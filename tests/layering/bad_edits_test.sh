#!/usr/bin/env bash
# shellcheck disable=SC2317  # the edit functions are called through eval
# The layering check (cmake/check_layers.cmake) on a copy of the tree: the copy as it is
# passes, and each bad edit of the table below, made to a fresh copy, fails with its message.
#   bad_edits_test.sh SOURCE_DIR LAYERS_FILE
set -euo pipefail
source=$1 layers=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree

fresh_copy() {
  rm -rf "$tree"
  mkdir -p "$tree"
  cp -r "$source/src" "$source/tools" "$source/docs" "$tree/"
  cp "$layers" "$work/layers.txt"
}
# The edits a row may make: a line added to one source of a folder, a library's link line
# replaced, a library's row of the table replaced or removed, a row added.
add_line() {
  local file
  file=$(find "$tree/$1" -maxdepth 1 -name '*.cpp' | sort | head -1)
  printf '%s\n' "$2" >>"$file"
}
link() { sed -i "s/^$1\( .*\)\?\$/$1 $2/" "$work/layers.txt"; }
row() { sed -i "s/^| $1 | .* |\$/| $1 | $2 |/" "$tree/docs/DEVELOPING.md"; }
drop_row() { sed -i "/^| $1 | /d" "$tree/docs/DEVELOPING.md"; }
add_row() { sed -i "/^| app | /i | $1 | $2 |" "$tree/docs/DEVELOPING.md"; }
check() { cmake -DSOURCE_DIR="$tree" -DLAYERS="$work/layers.txt" -P "$source/cmake/check_layers.cmake" 2>&1; }

# what the edit does | the edit | a part of the check's message
rows=(
  'a project header by <...>|add_line src/entry "#include <db/le_bytes.h>"|included with "...", not <...>'
  'a project header through ../|add_line src/entry "#include \"../db/le_bytes.h\""|never by ../'
  'db includes app|add_line src/db "#include \"app/app_state.h\""|db links only'
  'an include written "#  include"|add_line src/db "#  include \"entry/entry_screen.h\""|db links only'
  'tools include console|add_line tools "#include \"console/console.h\""|tools links only'
  'search reaches refdata through entry|add_line src/search "#include \"refdata/reference_data.h\""|search links only'
  'db links app, the table saying so too|link db "platform app"; row db "platform, app"|db uses app, which is not a row above it'
  'db links app, the table not|link db "platform app"|db: links "app platform" but docs/DEVELOPING.md gives "platform"'
  'console links fep, which it does not include|link console "fep platform"; row console "fep, platform"|console: links fep, but none of its sources includes'
  'a library missing from the table|drop_row qsl|qsl: linked in CMakeLists.txt but not in the table'
  'a row without a link line|add_row ghost "db, platform"|ghost is in the table but has no link line'
)

status=0
fresh_copy
if ! out=$(check); then
  echo "FAIL: the unchanged copy: $out"
  status=1
fi
for r in "${rows[@]}"; do
  IFS='|' read -r what edit expected <<<"$r"
  fresh_copy
  eval "$edit"
  if out=$(check); then
    echo "FAIL: $what: the check passed"
    status=1
  elif [[ "$out" != *"$expected"* ]]; then
    echo "FAIL: $what: no \"$expected\" in:"
    echo "$out"
    status=1
  else
    echo "ok: $what"
  fi
done
exit $status
