#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program on an empty home
# folder to the main menu, with the build and source trees hidden (an empty folder mounted over
# each in a private mount namespace), so that nothing can come from them:
#   installed_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d /tmp/tarnik-prefix.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$here/start_to_main_menu.sh" "$prefix/start.sh"

for f in bin/tarnik bin/tarnik_check bin/tarnik_master bin/tarnik_adif share/man/man1/tarnik.1 \
         share/man/ja/man1/tarnik.1 share/tarnik/master-codes.tsv share/doc/tarnik/README.md; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
"$prefix/bin/tarnik" --version | grep -q "^tarnik (Kolvo TARNIK) "

if unshare --mount true 2>/dev/null; then
  empty=$(mktemp -d)
  unshare --mount bash -c "
    mount --bind '$empty' '$build' && mount --bind '$empty' '$source' &&
    [ -z \"\$(ls -A '$build')\" ] && '$prefix/start.sh' '$prefix/bin/tarnik'"
  rmdir "$empty"
else
  echo "note: no private mount namespace here; the build tree stays visible" >&2
  "$prefix/start.sh" "$prefix/bin/tarnik"
fi
