#!/usr/bin/env bash
# make install, then make uninstall, as the Makefile runs them (cmake --install
# with DESTDIR, then scripts/uninstall.cmake on the manifest): nothing of
# Korvan's is left, and the directories that were there before stay. A manifest
# of another prefix is refused and removes nothing.
#   uninstall_test.sh CMAKE BUILD-DIR SOURCE-DIR
set -u
cmake=$1 build=$2 src=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
mkdir -p "$dest/usr/local/share/man/man1" "$dest/usr/local/bin"
touch "$dest/usr/local/bin/other-program"
DESTDIR=$dest "$cmake" --install "$build" --prefix /usr/local >/dev/null || { echo "install failed"; exit 1; }
cp "$build/install_manifest.txt" "$dest/manifest" || exit 1
[ -x "$dest/usr/local/lib/korvan/korvan" ] || { echo "nothing was installed"; exit 1; }

out=$(DESTDIR=$dest "$cmake" -DMANIFEST="$dest/manifest" -DPREFIX=/opt -P "$src/scripts/uninstall.cmake" 2>&1) &&
  { echo "uninstalled with another prefix: $out"; exit 1; }
[ -x "$dest/usr/local/lib/korvan/korvan" ] || { echo "a refused uninstall removed files"; exit 1; }

DESTDIR=$dest "$cmake" -DMANIFEST="$dest/manifest" -DPREFIX=/usr/local -P "$src/scripts/uninstall.cmake" >/dev/null ||
  { echo "uninstall failed"; exit 1; }
left=$(cd "$dest" && find . \( -type f -o -type l \) ! -name manifest ! -name other-program; find . -name '*korvan*')
[ -z "$left" ] || { echo "left after uninstall:"; echo "$left"; exit 1; }
[ -f "$dest/usr/local/bin/other-program" ] && [ -d "$dest/usr/local/share/man/man1" ] ||
  { echo "uninstall removed what was there before"; exit 1; }
exit 0
