#!/bin/sh
# Installs the Debian packages the build needs, when some are missing.
# As root it installs them; otherwise it prints the command and stops.
# Usage: scripts/install-deps.sh [extra-package ...]
set -eu

packages="g++ cmake make git libgtest-dev zlib1g-dev libminizip-dev $*"
missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them as root with:" >&2
  echo "  apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
