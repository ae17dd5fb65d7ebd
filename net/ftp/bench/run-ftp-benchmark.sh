#!/usr/bin/env bash
# Downloads a 1 GiB file from the test bench's vsftpd with our FTP transfer thread
# (ftp_benchmark.exe under Wine) and with Linux curl, each into a file, and prints the speeds
# side by side and their ratio. A measurement, not a test.
#   net/ftp/bench/run-ftp-benchmark.sh [build-dir] [runs]
# build-dir defaults to $QUARROW_BUILD_DIR or "build"; each client runs `runs` times (default 3),
# alternating, and the best run of each counts. FTP_BENCH_OPTIONS passes options to the program
# (--active, --extended, --rcvbuf=N; see FTPBenchmark.cpp).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
cd "$ROOT"
source scripts/bench-prelude.sh run-ftp-benchmark.sh "ftp_benchmark" "$@"
SIZE=$((1024 * 1024 * 1024))
PEERS=$BUILD_DIR/tests/peers/ftp-bench
# FTP_BENCH_WORK puts the downloaded files elsewhere, e.g. /dev/shm to take the disk's write-back
# out of the figures.
WORK=${FTP_BENCH_WORK:-$BUILD_DIR/ftp-bench}

cleanup() {
  rm -rf "$WORK"
  bash tests/peers/stop.sh "$PEERS" >/dev/null 2>&1 || true
  rm -rf "$PEERS/root"
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

bash tests/peers/ftp/start-ftp.sh "$PEERS" >/dev/null
peer() { sed -n "s/^$1=//p" "$PEERS/run/peers.env"; }
PORT=$(peer FTP_PORT)
DOCUMENT=$(peer FTP_ROOT)/anon/bench-1g.bin
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1 || true

mkdir -p "$WORK"
head -c "$SIZE" /dev/urandom > "$DOCUMENT"
chmod a+r "$DOCUMENT"
cat "$DOCUMENT" > /dev/null  # in the page cache before the first client reads it
OURS_FILE=$WORK/ours.bin
CURL_FILE=$WORK/curl.bin
OURS_WINDOWS=$(winepath -w "$OURS_FILE" 2>/dev/null)
URL="ftp://127.0.0.1:$PORT/bench-1g.bin"

# Prints "seconds cpu-seconds reads" of one download by our program; fails on a short file.
run_ours() {
  local line bytes
  # shellcheck disable=SC2086
  line=$(wine "$BUILD_DIR/net/ftp/ftp_benchmark.exe" "$URL" "$OURS_WINDOWS" ${FTP_BENCH_OPTIONS:-} | tr -d '\r')
  bytes=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$line")
  [ "$bytes" = "$SIZE" ] && [ "$(stat -c %s "$OURS_FILE")" = "$SIZE" ] ||
    { echo "our download failed: $line" >&2; exit 1; }
  rm -f "$OURS_FILE"
  echo "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line") $(sed -n 's/.*cpu=\([0-9.]*\).*/\1/p' <<<"$line") $(sed -n 's/.*reads=\([0-9]*\).*/\1/p' <<<"$line")"
}

run_curl() {
  local result
  result=$(curl -s -S -o "$CURL_FILE" -w '%{time_total} %{size_download}' "$URL")
  [ "${result#* }" = "$SIZE" ] || { echo "curl failed: $result" >&2; exit 1; }
  rm -f "$CURL_FILE"
  echo "${result% *}"
}

ours_runs=() curl_runs=()
for _ in $(seq 1 "$RUNS"); do
  ours_runs+=("$(run_ours)")
  curl_runs+=("$(run_curl)")
done
read -r ours_seconds ours_cpu ours_reads < <(printf '%s\n' "${ours_runs[@]}" | sort -g | head -n 1)
curl_seconds=$(printf '%s\n' "${curl_runs[@]}" | sort -g | head -n 1)

echo "1 GiB from vsftpd on 127.0.0.1, best of $RUNS runs; MB = 10^6 bytes; options: ${FTP_BENCH_OPTIONS:-none}"
python3 - "$ours_seconds" "$ours_cpu" "$ours_reads" "$curl_seconds" "$SIZE" <<'PY'
import sys
ours, cpu, reads, curl, size = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
mb = size / 1e6
ratio = curl / ours
print("ftp    ours %8.1f MB/s   curl %8.1f MB/s   ours/curl %.2f (target >= 1.0: %s)"
      % (mb / ours, mb / curl, ratio, "met" if ratio >= 1.0 else "MISSED"))
print("       ours: %.3f s, CPU %.2f s per GB, %d reads (%.0f KiB per read)"
      % (ours, cpu / (size / 1e9), reads, size / 1024 / max(reads, 1)))
PY
