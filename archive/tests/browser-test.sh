#!/usr/bin/env bash
# A real browser opens an archive of the test site with no way to the web server: headless
# Chromium loads the .mht from a folder of its own through file://, every request it might make
# goes to a proxy address where nothing listens (loopback included), and nginx's access log must
# not grow meanwhile. The DOM dump must show the page's Japanese text and the screenshot the
# site's images, frame and backgrounds: the archive alone holds the page.
#   browser-test.sh <build-dir> <save_archive.exe>     (inside the http_peers fixture)
# Exits 77 (skipped) where no Chromium is installed.
set -euo pipefail
BUILD=$1
SAVE=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$CHROMIUM" ]; then
  echo "SKIPPED: no Chromium on this machine (Debian package 'chromium'); the archive is not opened in a browser"
  exit 77
fi
source "$HERE/site-env.sh"

# Both variants: Shift_JIS named in the header, UTF-8 and a base element named in the markup.
mkdir "$OUT/view"
for page in sjis.html utf8/index.html; do
  archive=${page//\//-}
  save_archive "$SITE/$page" "$OUT/$archive.mht"
  cp "$OUT/$archive.mht" "$OUT/view/$archive.mht"
done

ACCESS_LOG=$RUN_DIR/nginx-access.log
before=$(wc -l < "$ACCESS_LOG")

chromium() {  # archive, profile-name, then options
  local archive=$1 profile=$2
  shift 2
  timeout 120 "$CHROMIUM" --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$OUT/profile-$profile" \
    --proxy-server=http://127.0.0.1:9 --proxy-bypass-list='<-loopback>' \
    "$@" "file://$OUT/view/$archive" 2>>"$OUT/chromium.log"
}

status=0
for archive in sjis.html.mht utf8-index.html.mht; do
  echo "--- $archive"
  chromium "$archive" "dom-$archive" --dump-dom > "$OUT/dom.html" || { echo "chromium --dump-dom failed"; status=1; }
  for text in "保存のテスト：日本語の見出し" "このページは画像と枠を含みます。" "箱"; do
    if ! grep -qF "$text" "$OUT/dom.html"; then
      echo "the DOM dump lacks \"$text\""
      status=1
    fi
  done
  chromium "$archive" "shot-$archive" --screenshot="$OUT/shot.png" --window-size=1000,900 --hide-scrollbars \
    > /dev/null || { echo "chromium --screenshot failed"; status=1; }
  # Kept for a look by eye.
  cp "$OUT/shot.png" "$BUILD/archive/browser-screenshot-${archive%.mht}.png" 2>/dev/null || true
  "$PYTHON" "$HERE/check_screenshot.py" "$OUT/shot.png" red=ff0000:20000 blue=0000ff:10000 \
    green=00c800:3000 yellow=ffff00:2000 purple=800080:5000 || status=1
done

after=$(wc -l < "$ACCESS_LOG")
if [ "$after" != "$before" ]; then
  echo "the browser reached the web server:"
  tail -n "$((after - before))" "$ACCESS_LOG"
  status=1
fi
[ $status = 0 ] || { echo "--- chromium's log"; tail -n 30 "$OUT/chromium.log"; echo "--- last DOM"; head -c 3000 "$OUT/dom.html"; }
exit $status
