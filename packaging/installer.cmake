# The Windows installer (packaging/installer.nsi), built with makensis from a Windows program.
find_program(MAKENSIS_EXECUTABLE makensis)

# quarrow_add_installer(<target> VERSION <version> PROGRAM_TARGET <executable target> OUTPUT <file>)
# The installer of <executable target>'s program as quarrow.exe, version <version>.
function(quarrow_add_installer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM_TARGET;OUTPUT" "")
  if(NOT MAKENSIS_EXECUTABLE)
    message(FATAL_ERROR "The installer ${target} needs makensis (Debian package nsis)")
  endif()
  set(script ${PROJECT_SOURCE_DIR}/packaging/installer.nsi)
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${MAKENSIS_EXECUTABLE} -V2 -DVERSION=${arg_VERSION} -DAPP_ID=${QUARROW_APP_ID}
            -DPROGRAM=$<TARGET_FILE:${arg_PROGRAM_TARGET}> -DOUTFILE=${arg_OUTPUT} ${script}
    DEPENDS ${script} ${arg_PROGRAM_TARGET}
    COMMENT "Building the installer ${arg_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()

# The release's installer, of quarrow.exe.
quarrow_add_installer(quarrow_installer VERSION ${PROJECT_VERSION} PROGRAM_TARGET quarrow
                      OUTPUT ${CMAKE_BINARY_DIR}/quarrow-${PROJECT_VERSION}-setup.exe)
