# Runs APP --self-check with no display and checks that it prints exactly EXPECTED (one line) and
# nothing else, and exits with status 0.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${APP} --self-check
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "expected exit status 0, got '${status}' (stderr: ${err})")
endif()
if(NOT out STREQUAL "${EXPECTED}\n")
  message(FATAL_ERROR "unexpected standard output:\n[${out}]\nexpected:\n[${EXPECTED}\n]")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected standard error: [${err}]")
endif()
