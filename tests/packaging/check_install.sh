#!/usr/bin/env bash
# check_install.sh <build-dir> <work-dir> <app-id>
# Installs the build under /usr into <work-dir>/root and checks the desktop integration there: the
# desktop entry and the AppStream metadata validate, every icon size exists at its size, and the
# entry starts an installed program.
set -euo pipefail
build=$1 work=$2 app_id=$3
root=$work/root
rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
faults=0
fault() { echo "FAULT: $*" >&2; faults=$((faults + 1)); }

desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" || fault "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$metainfo" || fault "the metainfo does not validate"

# A PNG's width and height are the big-endian numbers at bytes 16 and 20.
png_size() {
  local -a bytes
  read -ra bytes < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}
for size in 16 24 32 48 64 128 256 512; do
  png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [[ ! -f $png ]]; then
    fault "no $size pixel icon"
  elif [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') != 89504e470d0a1a0a ]]; then
    fault "$png is not a PNG file"
  elif [[ $(png_size "$png") != "${size}x${size}" ]]; then
    fault "$png is $(png_size "$png"), not ${size}x${size}"
  fi
done
[[ -f $share/icons/hicolor/scalable/apps/$app_id.svg ]] || fault "no scalable icon"

icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ $icon == "$app_id" ]] || fault "the desktop entry's icon is '$icon', not $app_id"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ $wm_class == "$app_id" ]] || fault "the desktop entry's StartupWMClass is '$wm_class', not $app_id"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
if [[ $program == /* ]]; then
  installed=$root$program
else
  installed=$root/usr/bin/$program
fi
[[ -f $installed && -x $installed ]] || fault "the desktop entry starts '$program', which is not an installed program"

((faults == 0))
