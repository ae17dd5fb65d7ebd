#!/usr/bin/env bash
# The emulator ctest runs Windows test programs through: the build's Wine prefix and locale.
#   scripts/wine-run.sh <build-dir> <program.exe> [arguments...]
BUILD_DIR=$1; shift
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"
