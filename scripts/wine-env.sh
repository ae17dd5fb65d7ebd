# Sourced by the scripts that run Windows programs: one Wine prefix inside the build tree,
# no debug chatter, and a Japanese locale so that the ANSI code page is 932.
# Expects BUILD_DIR (absolute or relative to the repository root).
QUARROW_ROOT=${QUARROW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$QUARROW_ROOT/$BUILD_DIR" ;; esac
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=ja_JP.UTF-8
