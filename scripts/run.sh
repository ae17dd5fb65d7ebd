#!/usr/bin/env bash
# Runs Quarrow.exe under Wine and hands it the URLs given here, as a user starting it with them:
# the first URL goes on the program's command line, each further one through a second start.
# Sets up and builds first when needed; uses a virtual display when there is none.
#   scripts/run.sh URL [URL...]
# The program keeps its settings and queue in its program folder, $QUARROW_HOME
# (default ~/.quarrow), where the built program is copied.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QUARROW_BUILD_DIR:-build}
PROGRAM_DIR=${QUARROW_HOME:-$HOME/.quarrow}

[ -x "$BUILD_DIR/app/Quarrow.exe" ] && [ -d "$BUILD_DIR/wineprefix" ] || scripts/setup.sh "$BUILD_DIR"
source scripts/wine-env.sh
source scripts/xvfb.sh

mkdir -p "$PROGRAM_DIR"
cp -u "$BUILD_DIR/app/Quarrow.exe" "$PROGRAM_DIR/Quarrow.exe"

PROGRAM_PID=
finish() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
  stop_xvfb
}
trap finish EXIT
trap 'exit 130' INT TERM
[ -n "${DISPLAY:-}" ] || start_xvfb

cd "$PROGRAM_DIR"
wine Quarrow.exe "$@" &
PROGRAM_PID=$!
# Further URLs arrive as second starts once the running program has its window.
shift || true
if [ $# -gt 0 ]; then
  sleep 3
  for url in "$@"; do wine Quarrow.exe "$url"; done
fi
echo "run: Quarrow runs (program folder $PROGRAM_DIR); close its window or press Ctrl+C to end it."
wait "$PROGRAM_PID"
PROGRAM_PID=
