#!/usr/bin/env bash
# Starts the test peers of the ctest fixture "http_peers", all on 127.0.0.1 (and [::1] where
# the machine has it) on ports the system picks, each ended by stop.sh through its process id:
#   nginx      plain HTTP and HTTPS (test CA, wrong host name, untrusted CA, self-signed)
#   tinyproxy  an HTTP proxy without and one with Basic authentication (CONNECT to any port)
#   scripted_server.py  misbehaving peers, plain and TLS
# The ports and paths go to <peers-dir>/run/peers.env (KEY=VALUE), written last, so a
# complete file means every peer answers. See README.md.
#   start.sh <peers-dir>
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "${1:?peers dir}"
DIR=$(cd "$1" && pwd)
RUN=$DIR/run
WWW=$DIR/www
CERTS=$DIR/certs
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3  # skips a version manager's shim
PROXY_USER=quarrow
PROXY_PASS=s3cret.pw  # tinyproxy takes letters, digits and -._ only

source "$HERE/peer-functions.sh"

make_documents() {
  rm -rf "$WWW"
  mkdir -p "$WWW"
  printf 'small file for the socket and HTTP tests\n' > "$WWW/small.txt"
  printf 'first\r\nsecond\nthird\r\n\r\nlast\r\n' > "$WWW/lines.txt"
  "$PYTHON" - "$WWW" <<'PY'
import hashlib, sys
folder = sys.argv[1]
# Incompressible, and not a multiple of any buffer size.
blocks = (hashlib.sha256(b"quarrow %d" % i).digest() for i in range(3 * 1024 * 1024 // 32 + 1))
open(folder + "/big.bin", "wb").write(b"".join(blocks)[:3 * 1024 * 1024 + 7])
lines = ("line %05d of a text that compresses well\n" % i for i in range(2500))
open(folder + "/text.txt", "w").write("".join(lines))
PY
  "$PYTHON" "$HERE/archive-site/make_site.py" "$WWW"  # the page-archive tests' site
}

# Ports the system hands out now; a peer binds them a moment later. Prints "none" for the
# IPv6 ones when ::1 cannot be bound.
pick_ports() {
  "$PYTHON" - <<'PY'
import socket
held = []
def free(family, host):
    s = socket.socket(family, socket.SOCK_STREAM)
    s.bind((host, 0))
    held.append(s)
    return str(s.getsockname()[1])
ports = [free(socket.AF_INET, "127.0.0.1") for _ in range(7)]
try:
    ports += [free(socket.AF_INET6, "::1") for _ in range(2)]
except OSError:
    ports += ["none", "none"]
print(" ".join(ports))
PY
}

fill() {  # template output, then NAME=value pairs
  local template=$1 output=$2 script=() pair
  shift 2
  for pair in "$@"; do script+=(-e "s|@${pair%%=*}@|${pair#*=}|g"); done
  sed "${script[@]}" "$template" > "$output"
}

start_nginx() {
  local user_line="" listen6="" listen6_tls=""
  [ "$(id -u)" = 0 ] && user_line="user root;"  # workers would switch to nobody otherwise
  if [ "$HTTP6_PORT" != none ]; then
    listen6="listen [::1]:$HTTP6_PORT;"
    listen6_tls="listen [::1]:$HTTPS6_PORT ssl;"
  fi
  fill "$HERE/nginx/nginx.conf.in" "$RUN/nginx.conf" "USER_LINE=$user_line" "RUN=$RUN" \
    "WWW=$WWW" "CERTS=$CERTS" "LOCATIONS=$HERE/nginx/locations" "HTTP_PORT=$HTTP_PORT" \
    "HTTPS_PORT=$HTTPS_PORT" "HTTPS_OTHER_HOST_PORT=$HTTPS_OTHER_HOST_PORT" \
    "HTTPS_UNTRUSTED_PORT=$HTTPS_UNTRUSTED_PORT" "HTTPS_SELF_SIGNED_PORT=$HTTPS_SELF_SIGNED_PORT" \
    "HTTP6_LISTEN=$listen6" "HTTPS6_LISTEN=$listen6_tls"
  "$(command -v nginx || echo /usr/sbin/nginx)" -p "$RUN" -e "$RUN/nginx-error.log" -c "$RUN/nginx.conf" \
    </dev/null >>"$RUN/nginx.out" 2>&1 || fail "nginx did not start"
}

start_proxy() {  # name port auth-line
  fill "$HERE/tinyproxy.conf.in" "$RUN/$1.conf" "NAME=$1" "PORT=$2" "RUN=$RUN" "AUTH_LINE=$3"
  "$(command -v tinyproxy || echo /usr/bin/tinyproxy)" -d -c "$RUN/$1.conf" </dev/null >>"$RUN/$1.out" 2>&1 &
  echo $! > "$RUN/$1.pid"
}

start_scripted() {
  "$PYTHON" "$HERE/scripted_server.py" --run-dir "$RUN" --cert "$CERTS/localhost.pem" \
    --key "$CERTS/localhost.key" </dev/null >>"$RUN/scripted.out" 2>&1 &
  echo $! > "$RUN/scripted.pid"
  local i
  for i in $(seq 1 100); do
    [ -f "$RUN/scripted.env" ] && return 0
    sleep 0.05
  done
  fail "the scripted server did not start"
}

bash "$HERE/stop.sh" "$DIR"  # whatever an interrupted run left behind
rm -rf "$RUN"
mkdir -p "$RUN"
bash "$HERE/make-certs.sh" "$CERTS" || fail "could not make the certificates"
make_documents
read -r HTTP_PORT HTTPS_PORT HTTPS_OTHER_HOST_PORT HTTPS_UNTRUSTED_PORT HTTPS_SELF_SIGNED_PORT \
  PROXY_PORT PROXY_AUTH_PORT HTTP6_PORT HTTPS6_PORT < <(pick_ports)

start_nginx
start_proxy proxy "$PROXY_PORT" ""
start_proxy proxy-auth "$PROXY_AUTH_PORT" "BasicAuth $PROXY_USER $PROXY_PASS"
start_scripted
for port in "$HTTP_PORT" "$HTTPS_PORT" "$HTTPS_OTHER_HOST_PORT" "$HTTPS_UNTRUSTED_PORT" \
  "$HTTPS_SELF_SIGNED_PORT" "$PROXY_PORT" "$PROXY_AUTH_PORT"; do
  wait_for_port 127.0.0.1 "$port"
done
if [ "$HTTP6_PORT" != none ]; then
  wait_for_port ::1 "$HTTP6_PORT"
  wait_for_port ::1 "$HTTPS6_PORT"
else
  HTTP6_PORT= HTTPS6_PORT=
fi

{
  echo "HTTP_PORT=$HTTP_PORT"
  echo "HTTPS_PORT=$HTTPS_PORT"
  echo "HTTPS_OTHER_HOST_PORT=$HTTPS_OTHER_HOST_PORT"
  echo "HTTPS_UNTRUSTED_PORT=$HTTPS_UNTRUSTED_PORT"
  echo "HTTPS_SELF_SIGNED_PORT=$HTTPS_SELF_SIGNED_PORT"
  echo "HTTP6_PORT=$HTTP6_PORT"
  echo "HTTPS6_PORT=$HTTPS6_PORT"
  echo "PROXY_PORT=$PROXY_PORT"
  echo "PROXY_AUTH_PORT=$PROXY_AUTH_PORT"
  echo "PROXY_USER=$PROXY_USER"
  echo "PROXY_PASS=$PROXY_PASS"
  cat "$RUN/scripted.env"
  echo "DOCROOT=$WWW"
  echo "CA_CERT=$CERTS/ca.pem"
  echo "RUN_DIR=$RUN"
} > "$RUN/peers.env.tmp"
mv "$RUN/peers.env.tmp" "$RUN/peers.env"
cat "$RUN/peers.env"
