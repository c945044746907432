# Writes a C++ source defining quarrow::window_icon_pngs() from the PNG files of the listed sizes,
# so that the window's icon is the installed icon's artwork.
# Usage: cmake -DICON_DIR=<dir> -DAPP_ID=<id> -DSIZES=<n>,<n>... -DOUTPUT=<file.cpp> -P embed_window_icons.cmake
# where <dir>/<n>x<n>/apps/<id>.png is the icon of size n.
string(REPLACE "," ";" sizes "${SIZES}")

set(arrays "")
set(views "")
foreach(size IN LISTS sizes)
  set(png "${ICON_DIR}/${size}x${size}/apps/${APP_ID}.png")
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "icon not found: ${png}")
  endif()
  file(READ "${png}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 24 line_of_bytes)
  string(REGEX REPLACE "(${line_of_bytes})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "constexpr unsigned char kIcon${size}[] = {\n${bytes}\n};\n")
  string(APPEND views "    {reinterpret_cast<const char*>(kIcon${size}), sizeof(kIcon${size})},\n")
endforeach()

file(WRITE "${OUTPUT}.tmp" "\
// Generated at build time from the ${SIZES} pixel icons of ${ICON_DIR}.
#include \"shell/window_icon_pngs.h\"

namespace quarrow {
namespace {
${arrays}
const std::string_view kIcons[] = {
${views}};
}  // namespace

std::span<const std::string_view> window_icon_pngs() { return kIcons; }

}  // namespace quarrow
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
