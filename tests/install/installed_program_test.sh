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

for f in bin/tarnik bin/tarnik_check bin/tarnik_master bin/tarnik_adif share/man/man1/tarnik.1.gz \
         share/man/man1/tarnik_check.1.gz share/man/man1/tarnik_master.1.gz share/man/man1/tarnik_adif.1.gz \
         share/man/ja/man1/tarnik.1.gz share/tarnik/master-codes.tsv share/tarnik/TARNIK.HLP \
         share/doc/tarnik/README.md share/doc/tarnik/copyright share/doc/tarnik/changelog.gz; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
"$prefix/bin/tarnik" --version | grep -q "^tarnik (Kolvo TARNIK) "

# Every relative link of the installed README and documents names an installed file.
doc=$prefix/share/doc/tarnik
status=0
for md in "$doc"/README.md "$doc"/docs/*.md; do
  while IFS= read -r target; do
    case "$target" in http*://* | mailto:* | \#*) continue ;; esac
    [ -e "$(dirname "$md")/${target%%#*}" ] || { echo "${md#"$doc"/}: link to $target: not installed" >&2; status=1; }
  done < <(grep -o '\]([^)]*)' "$md" | sed 's/^](//; s/)$//')
done
[ "$status" -eq 0 ] || exit 1

# The compressed pages are found by man, the Japanese one with -L ja whatever the locale (-M
# would not look into the language folders).
for want in "man1/tarnik.1.gz -w" "ja/man1/tarnik.1.gz -L ja -w"; do
  read -r page options <<<"$want"
  # shellcheck disable=SC2086
  found=$(LC_ALL=C.UTF-8 MANPATH="$prefix/share/man" man $options tarnik 2>/dev/null || true)
  [ "$found" = "$prefix/share/man/$page" ] || { echo "man $options tarnik: '$found', not $page" >&2; exit 1; }
done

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
