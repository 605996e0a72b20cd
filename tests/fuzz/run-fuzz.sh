#!/usr/bin/env bash
# run-fuzz.sh TARGET NAME SOURCE_DIR BUILD_DIR: one fuzz target's run as a
# test. First the target replays every input kept in regressions/NAME (the
# faults found before); then libFuzzer runs it for KV_FUZZ_SECONDS seconds
# (20 unless set) from the seeds and the corpus kept in BUILD_DIR/corpus.
# Regression inputs ending in .gz are unpacked first.
# Any finding fails the run: a crash or sanitizer report, a leak, an input
# that runs longer than 5 s, more than 2 GB of memory in all or 256 MB in
# one allocation. A finding's input is left in BUILD_DIR/findings/NAME.
# The run's executions and findings go to BUILD_DIR/fuzz-results/NAME.
set -u
target=$1
name=$2
src=$3
build=$4
seconds=${KV_FUZZ_SECONDS:-20}
corpus=$build/corpus/$name
findings=$build/findings/$name
results=$build/fuzz-results
log=$results/$name.log
mkdir -p "$corpus" "$results"
rm -rf "$findings"
mkdir -p "$findings"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limits=(-timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=256)

status=0
# Large regression inputs are kept compressed (NAME.gz).
regressions=$src/regressions/$name
replay=$build/replay/$name
rm -rf "$replay"
mkdir -p "$replay"
for input in "$regressions"/*; do
  [ -f "$input" ] || continue
  case $input in
    *.gz) gzip -dc "$input" >"$replay/$(basename "$input" .gz)" ;;
    *) cp "$input" "$replay/" ;;
  esac
done
replayed=$(ls -A "$replay" | wc -l)
if [ "$replayed" -gt 0 ] && ! "$target" "${limits[@]}" "$replay"/* >"$log.replay" 2>&1; then
  echo "$name: an input of $regressions fails again:" >&2
  tail -n 40 "$log.replay" >&2
  status=1
fi

"$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus" "$build/seeds/$name" >"$log" 2>&1 || status=1
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
found=$(ls -A "$findings" | wc -l)
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  ls "$findings"/* >&2 2>/dev/null
fi
echo "$name: ${execs:-0} executions in ${seconds} s, $found findings, $replayed regression inputs replayed" \
  | tee "$results/$name.txt"
exit $status
