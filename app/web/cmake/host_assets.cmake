# Builds the generated pictures and sounds, and the game's server that serves the site, in the
# desktop build (configured first when it is not yet):
#   cmake -DSOURCE=<source dir> -DBUILD=<desktop build dir> -P host_assets.cmake
# Run by the browser build; the generator and the server are native programs.
if(NOT EXISTS ${BUILD}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset default WORKING_DIRECTORY ${SOURCE}
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "cannot configure the desktop build in ${BUILD}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target slots_assets slots-server RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot build the pictures, sounds and slots-server in ${BUILD}")
endif()
