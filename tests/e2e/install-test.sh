#!/bin/sh
# `make install` into a temporary prefix: the program, its icon and a launcher that starts the
# installed program (not the one in the build folder) with that icon.
# Usage: install-test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "install test: $*" >&2; exit 1; }

make -s -C "$source_dir" install BUILD_DIR="$build_dir" PREFIX="$prefix" JOBS=1 >/dev/null ||
  fail "make install into $prefix failed"

program=$prefix/bin/tallyra
icon=$prefix/share/icons/hicolor/scalable/apps/tallyra.svg
launcher=$prefix/share/applications/Tallyra.desktop
[ -x "$program" ] || fail "no executable program at $program"
# Installed stripped: the built program less its symbols and debug information, a tenth its size.
strip -o "$prefix/expected" "$build_dir/tallyra"
cmp -s "$program" "$prefix/expected" || fail "$program is not the built program, stripped"
rm -f "$prefix/expected"
if readelf -S "$program" | grep -q '\.debug_'; then fail "$program carries its debug information"; fi
[ "$(stat -c %a "$program")" = 755 ] || fail "$program is not mode 755"
[ -s "$icon" ] || fail "no icon at $icon"
grep -q '<svg' "$icon" || fail "$icon is not an SVG picture"
[ -f "$launcher" ] || fail "no launcher at $launcher"
[ "$(stat -c %a "$launcher")" = 644 ] || fail "$launcher is not mode 644"

expect_line() {
  grep -qxF "$1" "$launcher" || { cat "$launcher" >&2; fail "the launcher lacks the line: $1"; }
}
expect_line '[Desktop Entry]'
expect_line 'Type=Application'
expect_line 'Name=Tallyra'
expect_line 'GenericName=Учёт личных финансов'
expect_line 'Comment=Tallyra: домашняя бухгалтерия!'
expect_line "Exec=\"$program\""
expect_line "Path=$prefix/bin"
expect_line "Icon=$icon"
expect_line 'Terminal=false'
expect_line 'Categories=Office;Finance;'
if grep -q "$build_dir" "$launcher"; then fail "the launcher names the build folder"; fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$launcher" || fail "desktop-file-validate rejects the launcher"
fi
echo "install test: program, icon and launcher under $prefix"
