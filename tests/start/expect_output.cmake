# Runs APP (with ARGS, if given) with no display and checks its exit status (STATUS) and that it
# prints exactly OUT on standard output and ERR on standard error, each one line or nothing.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${APP} ${ARGS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 30)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "expected exit status ${STATUS}, got '${status}' (stderr: ${err})")
endif()
foreach(stream out err)
  string(TOUPPER ${stream} expected)
  set(expected "${${expected}}")
  set(name "standard output")
  if(stream STREQUAL "err")
    set(name "standard error")
  endif()
  if(NOT expected STREQUAL "")
    string(APPEND expected "\n")
  endif()
  if(NOT ${stream} STREQUAL expected)
    message(FATAL_ERROR "unexpected ${name}:\n[${${stream}}]\nexpected:\n[${expected}]")
  endif()
endforeach()
