#!/usr/bin/env bash
# Sets up (if needed), builds and runs every test under Wine; ends with ctest's summary.
#   scripts/test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QUARROW_BUILD_DIR:-build}
scripts/setup.sh "$BUILD_DIR"
source scripts/wine-env.sh
source scripts/xvfb.sh

# Windows need an X display under Wine, even hidden ones.
start_xvfb
trap 'wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT

# A warm, persistent wine server saves every test program seconds of start-up.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true

cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
