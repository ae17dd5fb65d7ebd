#!/usr/bin/env bash
# Archives a 5 MB page with 300 images from the test bench's nginx with our builder
# (archive_benchmark.exe under Wine) and prints the time, beside one Linux curl fetching the same
# 301 files over one keep-alive connection. A measurement, not a test.
#   archive/bench/run-archive-benchmark.sh [build-dir] [runs]
# build-dir defaults to $QUARROW_BUILD_DIR or "build"; each side runs `runs` times (default 3)
# and the best run counts.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT"
source scripts/bench-prelude.sh run-archive-benchmark.sh "archive_benchmark" "$@"
PEERS=$BUILD_DIR/tests/peers
WORK=$BUILD_DIR/archive-bench
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3

cleanup() {
  rm -rf "$WORK"
  bash tests/peers/stop.sh "$PEERS" >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

bash tests/peers/start.sh "$PEERS" >/dev/null
PEERS_ENV=$PEERS/run/peers.env
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1 || true

peer() { sed -n "s/^$1=//p" "$PEERS_ENV"; }
HTTP_PORT=$(peer HTTP_PORT)
SITE=$(peer DOCROOT)/archive-bench

# The page: 5 MB of Japanese paragraphs around 300 images of 4 to 36 KB (random bytes: the
# encoding cost of real pictures).
"$PYTHON" - "$SITE" <<'PY'
import os, random, sys
site = sys.argv[1]
os.makedirs(site + "/img", exist_ok=True)
rng = random.Random(11)
paragraph = ("<p>" + "日本語の文章と English text を混ぜた段落です。" * 20 + "</p>\n").encode("utf-8")
body, images = [], 300
per_image = (5 * 1024 * 1024) // images // len(paragraph) + 1
for i in range(images):
    with open("%s/img/%03d.png" % (site, i), "wb") as f:
        f.write(rng.randbytes(4096 + rng.randrange(32768)))
    body.append(b'<img src="img/%03d.png" alt="">\n' % i + paragraph * per_image)
page = b'<!DOCTYPE html><html><head><meta charset="utf-8"><title>bench</title></head><body>\n'
open(site + "/page.html", "wb").write(page + b"".join(body) + b"</body></html>\n")
PY
mkdir -p "$WORK"
URL=http://127.0.0.1:$HTTP_PORT/archive-bench/page.html
page_bytes=$(stat -c %s "$SITE/page.html")
image_bytes=$(cat "$SITE"/img/*.png | wc -c)
echo "page: $page_bytes bytes of HTML, 300 images of $image_bytes bytes together"

best_ours=
for run in $(seq 1 "$RUNS"); do
  line=$(wine "$BUILD_DIR/archive/archive_benchmark.exe" "$URL" "$(winepath -w "$WORK/page.mht" 2>/dev/null)" | tr -d '\r')
  echo "ours, run $run: $line"
  total=$(sed -n 's/.*total=\([0-9.]*\).*/\1/p' <<<"$line")
  if [ -z "$best_ours" ] || awk "BEGIN{exit !($total < $best_ours)}"; then best_ours=$total; fi
done

urls=("$URL")
for i in $(seq -f %03g 0 299); do urls+=("http://127.0.0.1:$HTTP_PORT/archive-bench/img/$i.png"); done
best_curl=
for run in $(seq 1 "$RUNS"); do
  start=$(date +%s.%N)
  curl -s "${urls[@]}" -o /dev/null $(printf -- ' -o /dev/null%.0s' $(seq 1 300))
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN{printf \"%.3f\", $end - $start}")
  echo "curl (fetch only, one connection), run $run: $seconds s"
  if [ -z "$best_curl" ] || awk "BEGIN{exit !($seconds < $best_curl)}"; then best_curl=$seconds; fi
done
echo "best: ours $best_ours s for fetch, encode and write (target: under 3 s); curl $best_curl s to fetch the same files"
