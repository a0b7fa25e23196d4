#!/bin/sh
# Builds the demo package with the generator and runs it as a user would.
# Usage: scripts/demo.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
out="$build/demo"
mkdir -p "$out"

package="$out/fwdemo.bin"
"$build/bin/kor_fwsfx_gen" -o "$package" \
  -c 'fwupdate --image firmware.img --ssl-certificate %ca-bundle.crt% %current-dir% %argv%' \
  examples/demo/fwupdate examples/demo/firmware.img examples/demo/ca-bundle.crt
echo "Built $package:"
"$build/bin/kor_fwsfx_gen" --inspect "$package"

run() {
  echo
  echo "\$ $package $*"
  status=0
  "$package" "$@" || status=$?
  echo "(exit status $status)"
}
run --dry-run "hello world"
run -v
