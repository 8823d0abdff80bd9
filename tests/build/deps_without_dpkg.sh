#!/usr/bin/env bash
# deps.sh on a machine without dpkg-query: with every tool and library present it
# says nothing and succeeds; with one tool taken away it names that tool and fails.
set -u
deps=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for t in bash env id grep find tr cmake make pkg-config g++ c++ tmux man dirname clang++ file dpkg-shlibdeps lintian \
    xz gcc autoconf automake fusermount3; do
  p=$(command -v "$t") && ln -s "$p" "$bin/$t"
done
out=$(PATH=$bin bash "$deps" 2>&1) || { echo "failed with everything present: $out"; exit 1; }
[ -z "$out" ] || { echo "printed with everything present: $out"; exit 1; }
rm "$bin/tmux"
out=$(PATH=$bin bash "$deps" 2>&1) && { echo "succeeded without tmux: $out"; exit 1; }
grep -q tmux <<<"$out" || { echo "did not name tmux: $out"; exit 1; }
grep -q cmake <<<"$out" && { echo "named cmake, which is there: $out"; exit 1; }
exit 0
