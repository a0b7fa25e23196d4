#!/bin/sh
# Times the rejection of a 40 MB file that holds no package trailer (the
# backward scan examines every position) against reading the file once.
# Usage: bench/trailer_scan.sh [BUILD_DIR]   (default: build)
set -eu
build_dir=${1:-build}
gen="$build_dir/bin/kor_fwsfx_gen"
[ -x "$gen" ] || { echo "no $gen: build the project first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/no-trailer.bin"
head -c 41943040 /dev/urandom >"$file"
cat "$file" >/dev/null  # both runs read from the page cache

now_ns() { date +%s%N; }
# Best of three runs, in milliseconds.
best_ms() {
  best=
  for _ in 1 2 3; do
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || true
    took=$(( ($(now_ns) - start) / 1000000 ))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

if "$gen" --inspect "$file" >/dev/null 2>&1; then
  echo "unexpected: the file was taken for a package" >&2
  exit 1
fi
read_ms=$(best_ms cat "$file")
scan_ms=$(best_ms "$gen" --inspect "$file")
echo "file: 40 MiB of random bytes, no trailer"
echo "cat FILE >/dev/null:           ${read_ms} ms"
echo "kor_fwsfx_gen --inspect FILE:  ${scan_ms} ms (rejected: no version block)"
