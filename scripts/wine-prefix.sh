#!/usr/bin/env bash
# Creates the Wine prefix of a build tree, or brings an older one up to date: Japanese UI font
# replacement, and no crash debugger (a crashing test program must end, not wait for a debugger).
#   scripts/wine-prefix.sh <build-dir>
set -euo pipefail
BUILD_DIR=${1:?build dir}
source "$(dirname "$0")/wine-env.sh"
PREFIX_VERSION=3
MARKER="$WINEPREFIX/.quarrow-ready"
[ -f "$MARKER" ] && [ "$(cat "$MARKER")" = "$PREFIX_VERSION" ] && exit 0
echo "setup: preparing the Wine prefix $WINEPREFIX"
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
echo "$PREFIX_VERSION" > "$MARKER"
