#!/usr/bin/env bash
# Creates a local demo certificate authority and a server certificate for 127.0.0.1 and localhost
# signed by it, in the folder given as the only argument:
#   ca.pem          demo CA certificate (the one extra root that demo and test builds trust)
#   ca-key.pem      demo CA private key
#   server.pem      server certificate (leaf first, then the CA)
#   server-key.pem  server private key
# An existing CA is kept, so that builds which compiled it in keep working; the server certificate
# is re-issued when it is missing, expires within 30 days or was signed by another CA.
# Keys are for local demos and tests only and must never be committed.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 OUTPUT_FOLDER" >&2
  exit 2
fi
out=$1
created_folder=false
if [[ ! -d $out ]]; then
  mkdir -p "$out"
  created_folder=true
fi
out=$(cd "$out" && pwd)

# Refuse a folder that git would pick up.
if git -C "$out" rev-parse --is-inside-work-tree >/dev/null 2>&1 && ! git -C "$out" check-ignore -q "$out"; then
  echo "$out is inside a git work tree and not ignored; choose a folder such as build/demo-ca" >&2
  if $created_folder; then rmdir "$out"; fi
  exit 1
fi

umask 077
ca_key=$out/ca-key.pem
ca_cert=$out/ca.pem
server_key=$out/server-key.pem
server_cert=$out/server.pem
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -s $ca_key || ! -s $ca_cert ]] || ! openssl x509 -in "$ca_cert" -noout -checkend $((30 * 86400)) >/dev/null; then
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/ca-key.pem"
  cat >"$work/ca.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = ca_ext
[dn]
CN = Quarrow Demo CA
O = Quarrow demo (local only)
[ca_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CNF
  openssl req -new -x509 -key "$work/ca-key.pem" -sha256 -days 3650 -config "$work/ca.cnf" \
    -out "$work/ca.pem"
  mv "$work/ca-key.pem" "$ca_key"
  mv "$work/ca.pem" "$ca_cert"
  rm -f "$server_cert" "$server_key"
  echo "Created demo CA $ca_cert"
fi

server_is_current() {
  [[ -s $server_key && -s $server_cert ]] &&
    openssl x509 -in "$server_cert" -noout -checkend $((30 * 86400)) >/dev/null &&
    openssl verify -CAfile "$ca_cert" "$server_cert" >/dev/null 2>&1
}

if ! server_is_current; then
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/server-key.pem"
  openssl req -new -key "$work/server-key.pem" -subj "/CN=127.0.0.1/O=Quarrow demo (local only)" \
    -out "$work/server.csr"
  cat >"$work/server.ext" <<'CNF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
  openssl x509 -req -in "$work/server.csr" -CA "$ca_cert" -CAkey "$ca_key" -CAcreateserial \
    -CAserial "$work/ca.srl" -sha256 -days 397 -extfile "$work/server.ext" -out "$work/leaf.pem" \
    2>"$work/x509.log" || { cat "$work/x509.log" >&2; exit 1; }
  cat "$work/leaf.pem" "$ca_cert" >"$work/server.pem"
  mv "$work/server-key.pem" "$server_key"
  mv "$work/server.pem" "$server_cert"
  echo "Created server certificate $server_cert"
fi
chmod 644 "$ca_cert" "$server_cert"
