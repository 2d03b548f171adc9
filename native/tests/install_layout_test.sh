#!/usr/bin/env bash
# Installs the application into a temporary prefix, as a package or a user's
# `cmake --install` would, and checks what a Linux desktop needs of it: the
# executable, a desktop entry the desktop accepts, naming the executable, the
# icon and the window's WM_CLASS, and the hicolor icons at their sizes.
#   install_layout_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install layout: $*" >&2
  exit 1
}
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (Debian desktop-file-utils; scripts/setup-deps)"
cmake --install "$build" --prefix "$prefix" >/dev/null

[[ -x $prefix/bin/kavra ]] || fail "no executable bin/kavra"
id=com.kavra.desktop
entry=$prefix/share/applications/$id.desktop
[[ -f $entry ]] || fail "no desktop entry share/applications/$id.desktop"
problems=$(desktop-file-validate "$entry" 2>&1) || fail "the desktop entry is refused: $problems"
[[ -z $problems ]] || fail "the desktop entry has problems: $problems"
for line in "Exec=kavra" "Icon=$id" "StartupWMClass=$id" "Name=Kavra Desktop" "Type=Application"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks \"$line\""
done

# A PNG's width and height are the two big-endian words after its IHDR tag.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for size in 32x32 128x128 256x256; do
  icon=$prefix/share/icons/hicolor/$size/apps/$id.png
  [[ -f $icon ]] || fail "no $size icon"
  [[ $(png_size "$icon") == "$size" ]] || fail "the $size icon is $(png_size "$icon")"
done
echo "installed: bin/kavra, share/applications/$id.desktop, hicolor icons 32x32 128x128 256x256"
