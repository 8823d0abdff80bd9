#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS seconds (20 when unset) on its corpus: what it
# found in earlier runs (WORK/corpus, where new inputs go), its seed folders that exist,
# and the real fixtures that match PATTERNS when the folder REAL exists (copied into
# WORK/real, never into the sources). A crash, a sanitizer report, a hang (an input
# running over FUZZ_INPUT_TIMEOUT seconds, 10 when unset), a leak or an allocation over
# the limit fails the run and names the input that caused it.
#   runfuzz.sh TARGET WORK REAL PATTERNS SEED-DIR...
set -u
target=$1 work=$2 real=$3 patterns=$4
shift 4
seconds=${FUZZ_SECONDS:-20}
input_timeout=${FUZZ_INPUT_TIMEOUT:-10}
name=$(basename "$target")

mkdir -p "$work/corpus" "$work/artifacts" || exit 1
dirs=("$work/corpus")
for d in "$@"; do
  [ -d "$d" ] && dirs+=("$d")
done
if [ -n "$patterns" ]; then
  if [ -d "$real" ]; then
    rm -rf "$work/real" && mkdir -p "$work/real" || exit 1
    for p in $patterns; do
      for f in "$real"/$p; do
        [ -f "$f" ] && cp "$f" "$work/real/"
      done
    done
    dirs+=("$work/real")
  else
    echo "$name: the real fixtures folder $real is missing; fuzzing on the project's own seeds"
  fi
fi

# A long run's resident memory grows past a gigabyte as the sanitizer's allocator
# keeps memory for the many sizes of image it has seen, so the limit on the whole
# process is wide; one allocation over 256 MB is a fault all the same.
log=$work/last-run.log
echo "$name: fuzzing for $seconds s on ${dirs[*]}"
"$target" -max_total_time="$seconds" -timeout="$input_timeout" -rss_limit_mb=4096 -malloc_limit_mb=256 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1
status=$?

# The last status line (executions, coverage, corpus) and the totals.
grep -E '^#[0-9]+' "$log" | tail -n 1
grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log"
if [ $status -eq 0 ]; then
  exit 0
fi
tail -n 60 "$log"
reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
if [ -n "$reproducer" ]; then
  echo "$name FAILED (status $status); reproducer: $reproducer"
  echo "run it again with: $target $reproducer"
else
  echo "$name FAILED (status $status) without writing a reproducer; the whole log is $log"
fi
exit 1
