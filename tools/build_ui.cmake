# cmake -DNPM=<npm> -DDIST=<folder> -P build_ui.cmake, run in the interface directory: installs the
# locked packages if node_modules is missing, then runs the production build into <folder>.

if(NOT IS_DIRECTORY node_modules)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund COMMAND_ERROR_IS_FATAL ANY)
endif()
set(ENV{QUARROW_UI_DIST} ${DIST})
execute_process(COMMAND ${NPM} run build COMMAND_ERROR_IS_FATAL ANY)
