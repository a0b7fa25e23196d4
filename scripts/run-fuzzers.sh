#!/bin/sh
# Runs every fuzz target for a set time on its seed corpus and prints what
# each reached. Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -eu
cd "$(dirname "$0")/.."
build=$1
seconds=$2
status=0
for target in trailer extract template; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz-$target.log"
  echo "== $target: $seconds s"
  if ! "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -max_len=16384 \
      -close_fd_mask=3 -print_final_stats=1 "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    status=1
    tail -n 40 "$log"
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  grep -E '(INITED|DONE) +cov' "$log" || true
done
exit $status
