# Builds the generated pictures and sounds in the desktop build (configured first when it is
# not yet): cmake -DSOURCE=<source dir> -DBUILD=<desktop build dir> -P host_assets.cmake
# Run by the browser build; the generator is a native program and cannot run as WebAssembly.
if(NOT EXISTS ${BUILD}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset default WORKING_DIRECTORY ${SOURCE}
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "cannot configure the desktop build in ${BUILD}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target slots_assets RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot generate the pictures and sounds in ${BUILD}")
endif()
