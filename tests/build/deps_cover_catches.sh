#!/usr/bin/env bash
# deps_cover.sh on a copy of deps.sh whose test list lacks tmux: it fails and
# names tmux. Status 77 (skipped) where deps_cover.sh cannot check at all.
set -u
here=$(cd "$(dirname "$0")" && pwd)
copy=$(mktemp)
trap 'rm -f "$copy"' EXIT
sed 's/^test_pkgs=(tmux /test_pkgs=(/' "$here/../../scripts/deps.sh" >"$copy"
grep -q '^test_pkgs=(tmux ' "$copy" && { echo "the copy still lists tmux"; exit 1; }
out=$(bash "$here/deps_cover.sh" "$copy")
rc=$?
[ $rc -eq 77 ] && exit 77
[ $rc -ne 0 ] || { echo "passed without tmux:"; echo "$out"; exit 1; }
grep -q 'NOT LISTED: program tmux' <<<"$out" || { echo "did not name tmux:"; echo "$out"; exit 1; }
exit 0
