#!/usr/bin/env bash
# Runs every libFuzzer target of BUILD (made by `make fuzz`) for SECONDS each, all at once,
# from its seed corpus in tests/fuzz/<target>/ (new inputs go to BUILD/corpus/<target>/,
# the seeds stay as they are). Prints each target's figures; fails when any target found
# something: the input is in BUILD/findings/, and copied into tests/fuzz/<target>/ it stays
# as a regression case that `make test` replays.
# Usage: run_fuzzers.sh BUILD SECONDS
set -uo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/findings"
targets=()
for program in "$build"/fuzz_*; do
  [ -x "$program" ] && [ -f "$program" ] && targets+=("$(basename "$program")")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build"; exit 1; }
pids=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  mkdir -p "$build/corpus/$name"
  "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$build/corpus/$name" "$here/$name" \
    > "$build/$name.fuzz.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]#fuzz_}
  if wait "${pids[$i]}"; then status=ok; else status=FINDING; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.fuzz.log" | grep -o '[0-9]*$')
  corpus=$(find "$build/corpus/$name" "$here/$name" -type f | wc -l)
  printf '%-16s %-8s %10s runs in %ss, corpus %s inputs\n' "$name" "$status" "${runs:-?}" "$seconds" "$corpus"
  if [ "$status" != ok ]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/$name.fuzz.log" | head -20
  fi
done
exit $failed
