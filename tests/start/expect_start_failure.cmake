# Runs APP (with ARGS, if given) with no display and checks that it stops with exit status 101 and exactly MESSAGE
# (one line) on standard error, and nothing on standard output.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${APP} ${ARGS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 30)
if(NOT status EQUAL 101)
  message(FATAL_ERROR "expected exit status 101, got '${status}' (stderr: ${err})")
endif()
if(NOT err STREQUAL "${MESSAGE}\n")
  message(FATAL_ERROR "unexpected standard error:\n[${err}]\nexpected:\n[${MESSAGE}\n]")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "unexpected standard output: [${out}]")
endif()
