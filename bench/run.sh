#!/bin/sh
# Benchmark: a package run against the tools users would pick instead, on the
# same firmware-like payload, plus peak memory, stub size, the rejection of a
# file without a trailer, and the portability of the stub.
# Usage: bench/run.sh [BUILD_DIR]   (ROUNDS=21 by default; run by `make bench`)
# Writes the table to standard output and to bench/RESULTS.md.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${ROUNDS:-21}
gen=$build/bin/kor_fwsfx_gen
stub=$build/bin/sfx_stub
if [ ! -x "$gen" ] || [ ! -x "$stub" ]; then
  echo "no $gen or $stub: build first (make build)" >&2
  exit 1
fi
scripts/install-deps.sh unzip makeself libarchive-tools time busybox-static file

work=$(mktemp -d /tmp/sfxbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# --- the measuring tools, the payload and the packages ------------------------
cxx="${CXX:-g++} -O2 -Wall -Wextra -Wshadow"
$cxx -o "$work/make_payload" bench/make_payload.cc -lz
$cxx -o "$work/timeit" bench/timeit.cc
timeit=$work/timeit
mkdir "$work/payload"
"$work/make_payload" "$work/payload" >"$work/payload.txt"
chmod 755 "$work/payload/fwtool"
touch -d '2024-01-01 12:00:00' "$work/payload"/*
files="$work/payload/fwtool $work/payload/firmware.img $work/payload/ca-bundle.crt"

pkg=$work/fwpkg.bin
# shellcheck disable=SC2086
"$gen" -o "$pkg" -c 'fwtool --ca %ca-bundle.crt% %current-dir% %argv%' $files
field() { "$gen" --inspect "$pkg" | sed -n "s/^$1: //p"; }
# The very archive inside the package, for unzip and bsdtar.
zip=$work/fw.zip
tail -c "+$(($(field 'archive offset') + 1))" "$pkg" | head -c "$(field 'archive length')" >"$zip"
unzip -tq "$zip" >/dev/null
# makeself's defaults (gzip -9, MD5 and CRC checked at run time); same tool run.
makeself --quiet --nox11 "$work/payload" "$work/fw.run" "firmware update" ./fwtool >/dev/null

# A 40 MiB executable without a trailer: the stub followed by random bytes.
reject=$work/no-trailer.bin
{ cat "$stub"; head -c $((41943040 - $(stat -c %s "$stub"))) /dev/urandom; } >"$reject"
chmod 755 "$reject"

# --- the measurements -----------------------------------------------------------
# Each round runs every command once, starting one further along the list
# each round; fresh output directories are made and removed outside the timing.
names="ours xonly unzip makeself bsdtar reject cat"
measure() {  # round name
  out=$work/out
  rm -rf "$out"
  mkdir "$out"
  case $2 in
    ours) set -- "$1" "$2" 0 "$pkg" ;;
    xonly) set -- "$1" "$2" 0 "$pkg" --sfx-extract-dir "$out" --sfx-extract-only ;;
    unzip) rmdir "$out"; set -- "$1" "$2" 0 unzip -qo "$zip" -d "$out" ;;
    makeself) set -- "$1" "$2" 0 "$work/fw.run" ;;
    bsdtar) set -- "$1" "$2" 0 bsdtar -xf "$zip" -C "$out" ;;
    reject) set -- "$1" "$2" 252 "$reject" ;;
    cat) set -- "$1" "$2" 0 cat "$reject" ;;
  esac
  round=$1 name=$2 expected=$3
  shift 3
  result=$(cd "$work" && "$timeit" "$@")
  rm -rf "$out"
  [ "${result##* }" = "$expected" ] || {
    echo "$name: exit status ${result##* }, expected $expected" >&2
    exit 1
  }
  echo "$round $name $result" >>"$work/times"
}
# shellcheck disable=SC2086
set -- $names
for name; do measure 0 "$name"; done  # warm-up: page cache, first runs
: >"$work/times"
round=1
while [ "$round" -le "$rounds" ]; do
  for name; do measure "$round" "$name"; done
  first=$1
  shift
  set -- "$@" "$first"
  round=$((round + 1))
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# The same peak memory figure as GNU time reports it, for comparison.
gnu_time_rss=$(cd "$work" && /usr/bin/time -f %M "$pkg" 2>&1 >/dev/null | tail -n 1)

# --- portability ----------------------------------------------------------------
stub_bytes=$(stat -c %s "$stub")
if file -L "$stub" | grep -q 'statically linked'; then static=yes; else static=no; fi
root=$work/root
mkdir -p "$root/bin"
cp /bin/busybox "$root/bin/sh"
cp "$pkg" "$root/fwpkg.bin"
# First with nothing else in the root (no /proc, no /tmp: work in /), then
# plainly once a /tmp exists; both must end with status 0 and leave nothing.
if ! chroot "$root" /bin/sh -c true 2>/dev/null; then
  chroot_result="skipped: chroot is not permitted here"
elif chroot "$root" /fwpkg.bin --sfx-extract-dir / >/dev/null &&
  mkdir -m 1777 "$root/tmp" && chroot "$root" /fwpkg.bin >/dev/null &&
  [ "$(cd "$root" && find . | sort | tr '\n' ' ')" = ". ./bin ./bin/sh ./fwpkg.bin ./tmp " ]; then
  chroot_result="yes (status 0, nothing left behind)"
else
  chroot_result="NO"
fi

# --- the table ------------------------------------------------------------------
report() {
  awk -v stub_bytes="$stub_bytes" -v static="$static" -v chroot_result="$chroot_result" \
    -v gnu_time_rss="$gnu_time_rss" '
    function median(list, n,   i, j, t, a) {
      for (i = 1; i <= n; i++) a[i] = list[i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
        t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
      }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { t[$2, $1] = $3; if ($4 > rss[$2]) rss[$2] = $4; if ($1 > n) n = $1 }
    function column(name,   i, l) { for (i = 1; i <= n; i++) l[i] = t[name, i]; return median(l, n) }
    function ratio(a, b,   i, l) { for (i = 1; i <= n; i++) l[i] = t[a, i] / t[b, i]; return median(l, n) }
    function row(name, what) {
      printf "| %-54s | %8.1f | %7.2f |\n", what, column(name) * 1000, rss[name] / 1024
    }
    function target(what, value, limit, unit) {
      printf "| %-40s | %10s | %10s | %-7s |\n", what, sprintf("%.2f%s", value, unit),
             "<= " limit unit, value <= limit ? "met" : "NOT met"
    }
    END {
      printf "Medians of %d rounds; peak RSS is the largest of all rounds.\n\n", n
      printf "| %-54s | %8s | %7s |\n", "command", "wall ms", "RSS MiB"
      print "|--------------------------------------------------------|----------|---------|"
      row("ours", "our package, end to end")
      row("xonly", "our package, --sfx-extract-dir D --sfx-extract-only")
      row("unzip", "unzip -qo fw.zip -d D")
      row("makeself", "makeself package (gzip -9, checksums), same payload")
      row("bsdtar", "bsdtar -xf fw.zip -C D")
      row("reject", "40 MiB file without trailer, run as a package (252)")
      row("cat", "cat that file >/dev/null")
      printf "\nPer-round ratios, median:\n\n"
      printf "| %-40s | %10s | %10s | %-7s |\n", "target", "measured", "limit", ""
      print "|------------------------------------------|------------|------------|---------|"
      target("our package / unzip -qo", ratio("ours", "unzip"), 0.6, "")
      target("our package / makeself package", ratio("ours", "makeself"), 0.33, "")
      target("peak RSS of our package (end to end)", rss["ours"] / 1024, 4, " MiB")
      target("peak RSS of our package (extract-only)", rss["xonly"] / 1024, 4, " MiB")
      target("rejecting 40 MiB without trailer / cat", ratio("reject", "cat"), 2, "")
      target("stub size", stub_bytes / 1048576, 1, " MiB")
      printf "\nOther ratios: extract-only / unzip %.2f, ours / bsdtar %.2f, extract-only / bsdtar %.2f\n",
             ratio("xonly", "unzip"), ratio("ours", "bsdtar"), ratio("xonly", "bsdtar")
      printf "Peak RSS of our package by GNU time (%%M): %.2f MiB\n", gnu_time_rss / 1024
      printf "Stub: %d bytes, statically linked: %s; runs in an empty root holding only a static /bin/sh: %s\n",
             stub_bytes, static, chroot_result
    }' "$work/times"
}
table=$(report)
echo "$table"
zip_bytes=$(stat -c %s "$zip")
deflate=$(awk -v a="$(cat "$work/payload"/* | wc -c)" -v z="$zip_bytes" 'BEGIN { printf "%.2f", a / z }')

{
  echo "# Benchmark results"
  echo
  echo "Made by \`make bench\` (bench/run.sh $build, ROUNDS=$rounds) on $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "Machine: $(nproc) CPUs ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)),"
  echo "Linux $(uname -r), /tmp on $(df -T /tmp | awk 'NR == 2 { print $2 }'); load average before $load_before, after $load_after."
  echo "Payload (deterministic, bench/make_payload.cc):"
  echo
  sed 's/^/    /' "$work/payload.txt"
  echo
  echo "ZIP archive $zip_bytes bytes (deflate $deflate:1); package $(stat -c %s "$pkg") bytes; makeself package $(stat -c %s "$work/fw.run") bytes."
  echo
  echo "$table"
} >bench/RESULTS.md
echo
echo "Written to bench/RESULTS.md"
