#!/usr/bin/env bash
# Downloads a 1 GiB file from the test bench's nginx over HTTP and over HTTPS, with our transfer
# thread (http_benchmark.exe under Wine) and with Linux curl, each into a file, and prints the
# speeds side by side, their ratio and our CPU time per GB. A measurement, not a test.
#   net/http/bench/run-http-benchmark.sh [build-dir] [runs]
# build-dir defaults to $QUARROW_BUILD_DIR or "build"; each client runs `runs` times (default 3)
# per protocol, alternating, and the best run of each counts. Extra options for the program
# (--engine, --no-progress, --rcvbuf=N; see HTTPBenchmark.cpp) can be given in HTTP_BENCH_OPTIONS.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
cd "$ROOT"
source scripts/bench-prelude.sh run-http-benchmark.sh "http_benchmark trust_test_ca" "$@"
SIZE=$((1024 * 1024 * 1024))
PEERS=$BUILD_DIR/tests/peers
# HTTP_BENCH_WORK puts the downloaded files elsewhere, e.g. /dev/shm to take the disk's write-back
# out of the figures.
WORK=${HTTP_BENCH_WORK:-$BUILD_DIR/http-bench}

DOCUMENT=
cleanup() {
  [ -n "$DOCUMENT" ] && rm -f "$DOCUMENT"
  rm -rf "$WORK"
  bash tests/peers/stop.sh "$PEERS" >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

bash tests/peers/start.sh "$PEERS" >/dev/null
export QUARROW_PEERS=$PEERS/run/peers.env
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1 || true
wine "$BUILD_DIR/tests/peers/trust_test_ca.exe" >/dev/null

peer() { sed -n "s/^$1=//p" "$QUARROW_PEERS"; }
HTTP_PORT=$(peer HTTP_PORT)
HTTPS_PORT=$(peer HTTPS_PORT)
CA_CERT=$(peer CA_CERT)
DOCUMENT=$(peer DOCROOT)/bench-1g.bin

mkdir -p "$WORK"
head -c "$SIZE" /dev/urandom > "$DOCUMENT"
cat "$DOCUMENT" > /dev/null  # in the page cache before the first client reads it
OURS_FILE=$WORK/ours.bin
CURL_FILE=$WORK/curl.bin
OURS_WINDOWS=$(winepath -w "$OURS_FILE" 2>/dev/null)

# Prints "seconds cpu-seconds reads" of one download by our program; fails on a short file.
run_ours() {  # url
  local line
  # shellcheck disable=SC2086
  line=$(wine "$BUILD_DIR/net/http/http_benchmark.exe" "$1" "$OURS_WINDOWS" ${HTTP_BENCH_OPTIONS:-} | tr -d '\r')
  local bytes seconds cpu reads
  bytes=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$line")
  seconds=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  cpu=$(sed -n 's/.*cpu=\([0-9.]*\).*/\1/p' <<<"$line")
  reads=$(sed -n 's/.*reads=\([0-9]*\).*/\1/p' <<<"$line")
  [ "$bytes" = "$SIZE" ] && [ "$(stat -c %s "$OURS_FILE")" = "$SIZE" ] ||
    { echo "our download failed: $line" >&2; exit 1; }
  rm -f "$OURS_FILE"
  echo "$seconds $cpu $reads"
}

run_curl() {  # url [curl options]
  local url=$1 result
  shift
  result=$(curl -s -S -o "$CURL_FILE" -w '%{time_total} %{size_download}' "$@" "$url")
  [ "${result#* }" = "$SIZE" ] || { echo "curl failed: $result" >&2; exit 1; }
  rm -f "$CURL_FILE"
  echo "${result% *}"
}

best() { sort -g | head -n 1; }

report() {  # label ours-seconds ours-cpu ours-reads curl-seconds target
  python3 - "$@" "$SIZE" <<'PY'
import sys
label, ours, cpu, reads, curl, target, size = sys.argv[1:]
ours, cpu, curl, target, size = float(ours), float(cpu), float(curl), float(target), int(size)
mb = size / 1e6
ratio = curl / ours
print("%-6s ours %8.1f MB/s   curl %8.1f MB/s   ours/curl %.2f (target >= %.1f: %s)"
      % (label, mb / ours, mb / curl, ratio, target, "met" if ratio >= target else "MISSED"))
print("       ours: %.3f s, CPU %.2f s per GB, %d reads (%.0f KiB per read)"
      % (ours, cpu / (size / 1e9), int(reads), size / 1024 / max(int(reads), 1)))
PY
}

echo "1 GiB from nginx on 127.0.0.1, best of $RUNS runs; MB = 10^6 bytes; options: ${HTTP_BENCH_OPTIONS:-none}"
for scheme in http https; do
  if [ $scheme = http ]; then url="http://127.0.0.1:$HTTP_PORT/bench-1g.bin"; curl_options=()
  else url="https://127.0.0.1:$HTTPS_PORT/bench-1g.bin"; curl_options=(--cacert "$CA_CERT"); fi
  ours_runs=() curl_runs=()
  for _ in $(seq 1 "$RUNS"); do
    ours_runs+=("$(run_ours "$url")")
    curl_runs+=("$(run_curl "$url" "${curl_options[@]}")")
  done
  read -r ours_seconds ours_cpu ours_reads < <(printf '%s\n' "${ours_runs[@]}" | sort -g | head -n 1)
  curl_seconds=$(printf '%s\n' "${curl_runs[@]}" | best)
  target=1.0
  [ $scheme = https ] && target=0.8
  report "$scheme" "$ours_seconds" "$ours_cpu" "$ours_reads" "$curl_seconds" "$target"
done
