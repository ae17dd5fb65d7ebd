#!/usr/bin/env bash
# Starts the FTP peers of the ctest fixture "ftp_peers", on 127.0.0.1 on ports the system picks,
# each ended by ../stop.sh through its process id:
#   vsftpd            anonymous and the local user FTP_USER / FTP_PASS, passive and active,
#                     Unix listings, resume; runs as root (it needs to) with its files here
#   scripted_ftp.py   pyftpdlib: DOS listings, no REST, faults (see that file)
# Writes <ftp-peers-dir>/run/peers.env (KEY=VALUE) last. See ../README.md.
#   start-ftp.sh <ftp-peers-dir>
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "${1:?ftp peers dir}"
DIR=$(cd "$1" && pwd)
RUN=$DIR/run
ROOT=$DIR/root
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3  # pyftpdlib is the system's package
FTP_USER=quarrowftp
FTP_PASS=Qftp-pw.42
# Over 4 GiB, sparse except for its last 256 KiB, which resumes fetch.
HUGE_SIZE=$((4 * 1024 * 1024 * 1024 + 300007))

source "$HERE/../peer-functions.sh"

# The local user logs in through PAM, which wants a real account with a password and a shell.
ensure_user() {
  if ! id "$FTP_USER" >/dev/null 2>&1; then
    useradd --no-create-home --home-dir "$ROOT/user" --shell /bin/bash "$FTP_USER" ||
      fail "cannot create the user $FTP_USER"
  fi
  echo "$FTP_USER:$FTP_PASS" | chpasswd || fail "cannot set the password of $FTP_USER"
}

make_files() {
  rm -rf "$ROOT"
  mkdir -p "$ROOT/anon/pub/x" "$ROOT/anon/huge" "$ROOT/user" "$ROOT/scripted"
  "$PYTHON" - "$ROOT" "$HUGE_SIZE" <<'PY'
import hashlib, os, sys
root, huge_size = sys.argv[1], int(sys.argv[2])
def pattern(seed, size):
    blocks = (hashlib.sha256(b"%s %d" % (seed, i)).digest() for i in range(size // 32 + 1))
    return b"".join(blocks)[:size]
big = pattern(b"ftp", 3 * 1024 * 1024 + 7)
for folder in ("anon/pub/x", "scripted", "scripted/refuse", "scripted/nonsense",
               "scripted/halfway", "scripted/stall", "scripted/garbage", "scripted/hugeline",
               "scripted/endless", "scripted/reset"):
    os.makedirs(os.path.join(root, folder), exist_ok=True)
    open(os.path.join(root, folder, "big.bin"), "wb").write(big)
open(root + "/anon/root.bin", "wb").write(pattern(b"root", 100000))
open(root + "/anon/pub/x/empty.bin", "wb").close()
open(root + "/user/secret.txt", "wb").write(b"only for the local user\n")
# A name with blanks and Japanese text, in the system code page of the client (Shift_JIS).
name = "日本語 の ファイル.txt".encode("shift_jis")
open(os.path.join(root.encode(), b"anon/pub", name), "wb").write(b"japanese name\n")
open(os.path.join(root.encode(), b"scripted", name), "wb").write(b"japanese name\n")
with open(root + "/anon/huge/huge.bin", "wb") as f:
    f.truncate(huge_size)
    f.seek(huge_size - 256 * 1024)
    f.write(pattern(b"huge", 256 * 1024))
PY
  # Older than half a year: listed with its year; recent: with its time of day.
  touch -d "2021-03-04 05:06:00 UTC" "$ROOT/anon/root.bin"
  RECENT=$(date -u -d "10 days ago" +"%Y-%m-%d 13:57")
  touch -d "$RECENT UTC" "$ROOT/anon/pub/x/big.bin" "$ROOT/scripted/big.bin"
  chmod -R a+rX,go-w "$ROOT"
}

pick_ports() {
  "$PYTHON" - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
PY
}

start_vsftpd() {
  mkdir -p "$RUN/vsftpd-empty"
  chmod 755 "$RUN/vsftpd-empty"
  sed -e "s|@PORT@|$VSFTPD_PORT|" -e "s|@ANON_ROOT@|$ROOT/anon|" -e "s|@USER_ROOT@|$ROOT/user|" \
    -e "s|@RUN@|$RUN|g" "$HERE/vsftpd.conf.in" > "$RUN/vsftpd.conf"
  "$(command -v vsftpd || echo /usr/sbin/vsftpd)" "$RUN/vsftpd.conf" </dev/null >>"$RUN/vsftpd.out" 2>&1 &
  echo $! > "$RUN/vsftpd.pid"
}

start_scripted() {
  "$PYTHON" "$HERE/scripted_ftp.py" --run-dir "$RUN" --root "$ROOT/scripted" \
    </dev/null >>"$RUN/scripted-ftp.out" 2>&1 &
  echo $! > "$RUN/scripted-ftp.pid"
  local i
  for i in $(seq 1 100); do
    [ -f "$RUN/scripted-ftp.env" ] && return 0
    sleep 0.05
  done
  fail "the scripted FTP server did not start"
}

[ "$(id -u)" = 0 ] || { echo "start-ftp.sh: vsftpd needs root here" >&2; exit 1; }
bash "$HERE/../stop.sh" "$DIR"
rm -rf "$RUN"
mkdir -p "$RUN"
ensure_user
make_files
VSFTPD_PORT=$(pick_ports)
start_vsftpd
start_scripted
wait_for_port 127.0.0.1 "$VSFTPD_PORT"

{
  echo "FTP_PORT=$VSFTPD_PORT"
  echo "FTP_USER=$FTP_USER"
  echo "FTP_PASS=$FTP_PASS"
  cat "$RUN/scripted-ftp.env"
  echo "FTP_ROOT=$ROOT"
  echo "FTP_RECENT_TIME=$RECENT"
  echo "FTP_HUGE_SIZE=$HUGE_SIZE"
  echo "RUN_DIR=$RUN"
} > "$RUN/peers.env.tmp"
mv "$RUN/peers.env.tmp" "$RUN/peers.env"
cat "$RUN/peers.env"
