#!/usr/bin/env bash
# Installs what building, running and testing Quarrow needs on Debian 12. Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libepoxy-dev libcurl4-openssl-dev nlohmann-json3-dev
  libsecret-1-dev libsodium-dev libbrotli-dev libcpp-httplib-dev libssl-dev openssl minisign
  libgtest-dev libgmock-dev libsimdjson-dev
  clang-14 libclang-rt-14-dev
  librsvg2-bin desktop-file-utils appstream lintian file
  nodejs
  xvfb xauth x11-utils dbus dbus-x11 gnome-keyring webkit2gtk-driver chromium
  mingw-w64 wine wine64 googletest autoconf automake libtool nsis
)

missing=()
for package in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The static Windows libraries of the mingw-w64 build, from Debian's sources: built once per
# machine and kept under /var/cache/quarrow (scripts/install-windows-deps.sh). They depend on the
# archive still serving the pinned source versions: without them the Windows host suite is
# skipped with a message naming what it lacks, and everything else goes on.
if ! bash scripts/install-windows-deps.sh >/dev/null; then
  echo "warning: the Windows libraries could not be built; the Windows host suite will be skipped" >&2
fi

if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi

if [[ ! -d ui/node_modules ]] || [[ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]]; then
  (cd ui && npm ci --no-audit --no-fund)
fi
