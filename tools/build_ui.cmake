# cmake -DNPM=<npm> -P build_ui.cmake, run in the interface directory: installs the locked
# packages if node_modules is missing, then runs the production build into dist/.

if(NOT IS_DIRECTORY node_modules)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${NPM} run build COMMAND_ERROR_IS_FATAL ANY)
