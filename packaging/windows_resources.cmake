# quarrow.exe's resources (packaging/quarrow.rc.in): the icon, rendered from icon.svg and packed
# into a .ico (target quarrow_program_icon), and the version record. Sets QUARROW_PROGRAM_RESOURCES,
# the resource script, and QUARROW_ICO.
enable_language(RC)
find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert REQUIRED)
find_program(NODE_EXECUTABLE node REQUIRED)

set(windows_icon_sizes 16 24 32 48 64 256)
set(windows_icon_dir ${CMAKE_BINARY_DIR}/packaging/icons)
set(windows_icon_pngs "")
foreach(size IN LISTS windows_icon_sizes)
  set(png ${windows_icon_dir}/${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_icon_dir}
    COMMAND ${RSVG_CONVERT_EXECUTABLE} --width ${size} --height ${size} --output ${png} ${PROJECT_SOURCE_DIR}/packaging/icon.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/icon.svg
    COMMENT "Rendering the ${size} pixel icon"
    VERBATIM)
  list(APPEND windows_icon_pngs ${png})
endforeach()
set(QUARROW_ICO ${CMAKE_BINARY_DIR}/packaging/quarrow.ico)
add_custom_command(
  OUTPUT ${QUARROW_ICO}
  COMMAND ${NODE_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/pack_ico.mjs ${QUARROW_ICO} ${windows_icon_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/pack_ico.mjs ${windows_icon_pngs}
  COMMENT "Packing the program's icon"
  VERBATIM)

set(QUARROW_PROGRAM_RESOURCES ${CMAKE_BINARY_DIR}/packaging/quarrow.rc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quarrow.rc.in ${QUARROW_PROGRAM_RESOURCES} @ONLY)
add_custom_target(quarrow_program_icon DEPENDS ${QUARROW_ICO})
