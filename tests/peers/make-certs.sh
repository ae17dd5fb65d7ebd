#!/usr/bin/env bash
# Makes the test certificates once per build folder (RSA keys take a moment; later runs reuse
# them). The Wine prefix of the same build folder trusts ca.pem (see trust_test_ca).
#   make-certs.sh <certs-dir>
#   ca.pem              "Quarrow Test CA", trusted by the tests' Wine prefix
#   localhost.pem/.key  from that CA, for localhost, 127.0.0.1 and ::1
#   other-host.pem/.key from that CA, for other-host.invalid only (name mismatch)
#   untrusted.pem/.key  for localhost and 127.0.0.1, from a CA nobody trusts
#   self-signed.pem/.key for localhost and 127.0.0.1, signed by itself
set -euo pipefail
DIR=${1:?certs dir}
mkdir -p "$DIR"
cd "$DIR"
[ -f .complete ] && exit 0
rm -f ./*.pem ./*.key ./*.csr ./*.srl ./*.ext

make_ca() {  # name file-stem
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "/CN=$1" \
    -keyout "$2.key" -out "$2.pem" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" 2>/dev/null
}

make_server() {  # file-stem ca-stem common-name subject-alt-names
  openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=$3" \
    -keyout "$1.key" -out "$1.csr" 2>/dev/null
  cat > "$1.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
subjectAltName=$4
EXT
  openssl x509 -req -sha256 -days 825 -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" \
    -set_serial "0x$(openssl rand -hex 8)" -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

make_ca "Quarrow Test CA" ca
make_ca "Quarrow Untrusted Test CA" untrusted-ca
make_server localhost ca localhost "DNS:localhost,IP:127.0.0.1,IP:::1"
make_server other-host ca other-host.invalid "DNS:other-host.invalid"
make_server untrusted untrusted-ca localhost "DNS:localhost,IP:127.0.0.1"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 825 -subj "/CN=localhost" \
  -keyout self-signed.key -out self-signed.pem \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -addext "extendedKeyUsage=serverAuth" 2>/dev/null
rm -f untrusted-ca.key  # nobody may sign with it again
touch .complete
