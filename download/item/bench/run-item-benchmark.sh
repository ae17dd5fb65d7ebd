#!/usr/bin/env bash
# Downloads a 1 GiB file from the bench's nginx over HTTP and from its vsftpd over FTP four
# ways: through a download item (item_benchmark.exe item: thread, events, progress lines, the
# item's file handling), through the bare transfer thread (item_benchmark.exe thread), through
# the bare engine on one thread (item_benchmark.exe engine), and with Linux curl; prints the
# speeds side by side, the item's share of the bare thread's and of the engine's speed.
# A measurement, not a test.
#   download/item/bench/run-item-benchmark.sh [build-dir] [runs]
# build-dir defaults to $QUARROW_BUILD_DIR or "build"; each client runs `runs` times (default 3)
# per protocol, alternating, and the best run of each counts.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
cd "$ROOT"
source scripts/bench-prelude.sh run-item-benchmark.sh "item_benchmark" "$@"
SIZE=$((1024 * 1024 * 1024))
HTTP_PEERS=$BUILD_DIR/tests/peers/item-bench-http
FTP_PEERS=$BUILD_DIR/tests/peers/item-bench-ftp
# ITEM_BENCH_WORK puts the downloaded files elsewhere, e.g. /dev/shm to take the disk's write-back
# out of the figures.
WORK=${ITEM_BENCH_WORK:-$BUILD_DIR/item-bench}

cleanup() {
  rm -rf "$WORK"
  bash tests/peers/stop.sh "$HTTP_PEERS" >/dev/null 2>&1 || true
  bash tests/peers/stop.sh "$FTP_PEERS" >/dev/null 2>&1 || true
  rm -rf "$HTTP_PEERS/www" "$FTP_PEERS/root"
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

bash tests/peers/start.sh "$HTTP_PEERS" >/dev/null
bash tests/peers/ftp/start-ftp.sh "$FTP_PEERS" >/dev/null
value() { sed -n "s/^$2=//p" "$1/run/peers.env"; }
HTTP_URL="http://127.0.0.1:$(value "$HTTP_PEERS" HTTP_PORT)/bench-1g.bin"
FTP_URL="ftp://127.0.0.1:$(value "$FTP_PEERS" FTP_PORT)/bench-1g.bin"
HTTP_DOCUMENT=$(value "$HTTP_PEERS" DOCROOT)/bench-1g.bin
FTP_DOCUMENT=$(value "$FTP_PEERS" FTP_ROOT)/anon/bench-1g.bin
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1 || true

mkdir -p "$WORK"
head -c "$SIZE" /dev/urandom > "$HTTP_DOCUMENT"
cp "$HTTP_DOCUMENT" "$FTP_DOCUMENT"
chmod a+r "$HTTP_DOCUMENT" "$FTP_DOCUMENT"
cat "$HTTP_DOCUMENT" "$FTP_DOCUMENT" > /dev/null  # in the page cache before the first client reads
OURS_FILE=$WORK/ours.bin
CURL_FILE=$WORK/curl.bin
OURS_WINDOWS=$(winepath -w "$OURS_FILE" 2>/dev/null)

# Prints the seconds of one download by our program; fails on a short or failed one.
run_ours() {  # item|engine url
  local line bytes
  rm -f "$OURS_FILE"
  line=$(wine "$BUILD_DIR/download/item_benchmark.exe" "$1" "$2" "$OURS_WINDOWS" | tr -d '\r')
  bytes=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$line")
  [ "$bytes" = "$SIZE" ] && cmp -s "$OURS_FILE" "$3" || { echo "$1 download failed: $line" >&2; exit 1; }
  rm -f "$OURS_FILE"
  sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line"
}

run_curl() {  # url
  local result
  result=$(curl -s -S -o "$CURL_FILE" -w '%{time_total} %{size_download}' "$1")
  [ "${result#* }" = "$SIZE" ] || { echo "curl failed: $result" >&2; exit 1; }
  rm -f "$CURL_FILE"
  echo "${result% *}"
}

best() { sort -g | head -n 1; }

echo "1 GiB on 127.0.0.1 (nginx, vsftpd), best of $RUNS runs; MB = 10^6 bytes"
for protocol in http ftp; do
  if [ $protocol = http ]; then url=$HTTP_URL; document=$HTTP_DOCUMENT; else url=$FTP_URL; document=$FTP_DOCUMENT; fi
  item_runs=() thread_runs=() engine_runs=() curl_runs=()
  # The order turns each round, and every download starts with the disk's write-back done, so
  # that no client always pays for the one before it.
  for round in $(seq 1 "$RUNS"); do
    for client in $(printf 'item\nthread\nengine\ncurl\n' | tail -n +$(( (round - 1) % 4 + 1 )); printf 'item\nthread\nengine\ncurl\n' | head -n $(( (round - 1) % 4 ))); do
      sync
      case $client in
        item) item_runs+=("$(run_ours item "$url" "$document")") ;;
        thread) thread_runs+=("$(run_ours thread "$url" "$document")") ;;
        engine) engine_runs+=("$(run_ours engine "$url" "$document")") ;;
        curl) curl_runs+=("$(run_curl "$url")") ;;
      esac
    done
  done
  echo "$protocol runs (s): item ${item_runs[*]} | thread ${thread_runs[*]} | engine ${engine_runs[*]} | curl ${curl_runs[*]}"
  python3 - "$protocol" "$(printf '%s\n' "${item_runs[@]}" | best)" "$(printf '%s\n' "${thread_runs[@]}" | best)" \
    "$(printf '%s\n' "${engine_runs[@]}" | best)" \
    "$(printf '%s\n' "${curl_runs[@]}" | best)" "$SIZE" <<'PY'
import sys
label = sys.argv[1]
item, thread, engine, curl = (float(v) for v in sys.argv[2:6])
size = int(sys.argv[6])
mb = size / 1e6
print("%-4s item %6.1f MB/s   thread %6.1f MB/s   engine %6.1f MB/s   curl %6.1f MB/s"
      % (label, mb / item, mb / thread, mb / engine, mb / curl))
print("     item/thread %.3f   item/engine %.3f (within 5%%: %s)   item/curl %.2f"
      % (thread / item, engine / item, "yes" if engine / item >= 0.95 else "NO", curl / item))
PY
done
