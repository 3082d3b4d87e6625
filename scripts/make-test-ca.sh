#!/usr/bin/env bash
# Makes a throwaway certificate authority and server certificates for running the reference
# platform over HTTPS on this machine (tests and demos). Nothing here is fit for a real server.
#
#   scripts/make-test-ca.sh DIR
#
# DIR receives (all PEM):
#   ca.pem                         the authority to trust (cutivo --ca-file DIR/ca.pem)
#   server.pem, server.key         for 127.0.0.1 and localhost, signed by ca.pem
#   wronghost.pem, wronghost.key   for another host name only, signed by ca.pem
#   expired.pem, expired.key       for 127.0.0.1 and localhost, expired long ago, signed by ca.pem
#   unknown.pem, unknown.key       for 127.0.0.1 and localhost, signed by an authority nobody trusts
set -euo pipefail

out=${1:?usage: make-test-ca.sh DIR}
mkdir -p "$out"
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_ca() { # name subject
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "$2" \
        -keyout "$work/$1.key" -out "$work/$1.pem" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        2>/dev/null
}

# A key and a signing request for the given subject alternative names.
make_request() { # name san
    openssl req -new -newkey rsa:2048 -nodes -sha256 -subj "/CN=$1" \
        -keyout "$out/$1.key" -out "$work/$1.csr" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" >"$work/$1.ext"
}

# Signs with "openssl ca", which accepts explicit start and end dates (needed for the expired one).
sign() { # name ca start end
    local ca=$2
    mkdir -p "$work/db-$ca"
    : >"$work/db-$ca/index.txt"
    [ -f "$work/db-$ca/serial" ] || echo 1000 >"$work/db-$ca/serial"
    cat >"$work/$ca.cnf" <<EOF
[ca]
default_ca = test
[test]
database = $work/db-$ca/index.txt
serial = $work/db-$ca/serial
new_certs_dir = $work/db-$ca
certificate = $work/$ca.pem
private_key = $work/$ca.key
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
commonName = supplied
EOF
    openssl ca -batch -notext -config "$work/$ca.cnf" -startdate "$3" -enddate "$4" \
        -extfile "$work/$1.ext" -in "$work/$1.csr" -out "$out/$1.pem" 2>/dev/null
}

make_ca ca "/CN=Cutivo test authority"
make_ca other "/CN=Untrusted test authority"
loopback="DNS:localhost,IP:127.0.0.1"

later=$(date -u -d '+2 years' +%Y%m%d%H%M%SZ)
start=$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)

make_request server "$loopback"
sign server ca "$start" "$later"
make_request wronghost "DNS:platform.elsewhere.test"
sign wronghost ca "$start" "$later"
make_request expired "$loopback"
sign expired ca 20200101000000Z 20200201000000Z
make_request unknown "$loopback"
sign unknown other "$start" "$later"
cp "$work/ca.pem" "$out/ca.pem"
chmod 644 "$out"/*.pem

echo "test authority and certificates written to $out"
