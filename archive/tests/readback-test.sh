#!/usr/bin/env bash
# Archives both pages of the test site (Shift_JIS and UTF-8) with save_archive.exe under Wine and
# reads the archives back with Python's email package (read_archive.py).
#   readback-test.sh <build-dir> <save_archive.exe>     (inside the http_peers fixture)
set -euo pipefail
BUILD=$1
SAVE=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/site-env.sh"

# What both pages refer to and the server has; the missing image, the one in a comment, the one
# inside a script and the links are not parts.
PARTS=(css/main.css css/more.css js/app.js frame.html
       img/red.png img/blue.png img/green.png img/yellow.png img/purple.png img/icon.png)
urls=()
for part in "${PARTS[@]}"; do urls+=("$SITE/$part"); done

status=0
# The UTF-8 page's base ("../") is stored written out; everything else is as served.
for page in sjis.html:Shift_JIS utf8/index.html:utf-8; do
  name=${page%%:*}
  charset=${page#*:}
  archive=$OUT/${name//\//-}.mht
  change=()
  [ "$name" = utf8/index.html ] && change=(--page-change '<base href="../">' "<base href=\"$SITE/\">")
  save_archive "$SITE/$name" "$archive" || status=1
  "$PYTHON" "$HERE/read_archive.py" "$archive" --docroot "$DOCROOT" --page "$SITE/$name" \
    --charset "$charset" --parts "${urls[@]}" "${change[@]}" || status=1
done
exit $status
