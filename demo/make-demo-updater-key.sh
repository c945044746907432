#!/usr/bin/env bash
# Makes the demo's updater key pair in FOLDER/updater (once; an existing pair is kept, so that
# builds which compiled its public key in keep accepting its signatures):
#   updater.key          secret key, without a password (local demos and tests only)
#   updater.pub          public key
#   updater.pub.base64   the QUARROW_UPDATER_PUBKEY value, read by the demo and test presets
# Like the demo CA, the key must never be committed.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
mkdir -p "$1"
folder=$(cd "$1" && pwd)
if git -C "$folder" rev-parse --is-inside-work-tree >/dev/null 2>&1 && ! git -C "$folder" check-ignore -q "$folder"; then
  echo "$folder is inside a git work tree and not ignored; choose a folder such as build/demo-ca" >&2
  exit 1
fi
if [[ ! -s $folder/updater/updater.key ]]; then
  node "$(dirname "$0")/../tools/release.mjs" keygen "$folder/updater" --unprotected
  echo "Created demo updater key $folder/updater/updater.pub"
fi
