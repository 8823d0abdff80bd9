#!/usr/bin/env bash
# runfuzz.sh on a target that crashes on its seed: the run fails, and its report names
# a reproducer that exists and holds the crashing input.
#   runfuzz_test.sh RUNFUZZ CANARY-TARGET
set -u
runfuzz=$1 canary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds"
printf 'CRASH here' >"$work/seeds/crash"
out=$(FUZZ_SECONDS=5 bash "$runfuzz" "$canary" "$work/run" "$work/no-such-folder" "" "$work/seeds" 2>&1) &&
  { echo "the run succeeded on a crashing seed: $out"; exit 1; }
reproducer=$(sed -n 's/.*FAILED (status [0-9]*); reproducer: \(.*\)$/\1/p' <<<"$out")
[ -n "$reproducer" ] || { echo "no reproducer named: $out"; exit 1; }
[ -f "$reproducer" ] || { echo "the reproducer $reproducer does not exist: $out"; exit 1; }
grep -q '^CRASH' "$reproducer" || { echo "the reproducer does not hold the crashing input"; exit 1; }
exit 0
