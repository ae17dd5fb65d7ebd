#!/usr/bin/env bash
# Sets up a fresh Debian machine for building and testing Quarrow, then builds.
# Safe to run again: each step checks first and does only what is missing.
#   scripts/setup.sh [build-dir]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${1:-build}
BUILD_TYPE=${QUARROW_BUILD_TYPE:-Release}

PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 libwine-dev xvfb fonts-ipafont-gothic locales
  googletest libz-mingw-w64-dev libboost1.81-dev cmake ninja-build
  nginx tinyproxy-bin openssl python3 procps curl publicsuffix
  vsftpd python3-pyftpdlib chromium
)

install_missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Wine takes its ANSI code page from the Linux locale: ja_JP.UTF-8 gives 932 (Shift_JIS).
ensure_japanese_locale() {
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && return
  echo "setup: generating the ja_JP.UTF-8 locale"
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

configure_and_build() {
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
  fi
  cmake --build "$BUILD_DIR"
}

install_missing_packages
ensure_japanese_locale
configure_and_build
"$ROOT/scripts/wine-prefix.sh" "$BUILD_DIR"
