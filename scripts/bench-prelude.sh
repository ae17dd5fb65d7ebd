# The start every benchmark script shares, sourced from the repository root:
#   source scripts/bench-prelude.sh SCRIPT-NAME "TARGETS" [build-dir] [runs]
# Sets BUILD_DIR (absolute; default $QUARROW_BUILD_DIR or "build") and RUNS (default 3), loads
# the Wine environment, checks that curl is there and builds the TARGETS.
BENCH_NAME=$1
BENCH_TARGETS=$2
BUILD_DIR=${3:-${QUARROW_BUILD_DIR:-build}}
RUNS=${4:-3}
source scripts/wine-env.sh  # also makes BUILD_DIR absolute
command -v curl >/dev/null || { echo "$BENCH_NAME: curl is missing (scripts/setup.sh installs it)" >&2; exit 1; }
# shellcheck disable=SC2086  # several targets, one word each
cmake --build "$BUILD_DIR" --target $BENCH_TARGETS >/dev/null
