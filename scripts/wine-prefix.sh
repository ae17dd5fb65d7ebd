#!/usr/bin/env bash
# Creates the Wine prefix of a build tree once: Japanese UI font replacement included.
#   scripts/wine-prefix.sh <build-dir>
set -euo pipefail
BUILD_DIR=${1:?build dir}
source "$(dirname "$0")/wine-env.sh"
[ -f "$WINEPREFIX/.quarrow-ready" ] && exit 0
echo "setup: creating the Wine prefix $WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
wineserver -w
touch "$WINEPREFIX/.quarrow-ready"
