# The browser build, configured with emscripten's toolchain (the `web` preset): the engine and
# the game compiled to WebAssembly, the page around them, and the art and sound converted to
# browser formats. Included from the top-level CMakeLists.txt when EMSCRIPTEN is set.

# Debian's emscripten 3.1.6: clang 14 with libc++ 13.
# - C++ exceptions are off by default; without them a throw reaches JS as a bare number.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# - coroutines exist only as <experimental/coroutine>: a compat <coroutine> brings them into std.
add_compile_options(-isystem ${PROJECT_SOURCE_DIR}/app/web/compat -Wno-deprecated-experimental-coroutine)
# - clang 14 takes a coroutine that starts a fresh instance of itself for infinite recursion.
target_compile_options(slots_warnings INTERFACE -Wno-infinite-recursion)

# emcc's JS optimiser needs Node's acorn module, which Debian keeps in its shared module folder.
find_path(SLOTS_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT SLOTS_NODE_MODULES)
  message(FATAL_ERROR "The web build needs Node's acorn module for emcc (Debian: node-acorn); scripts/setup installs it")
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${SLOTS_NODE_MODULES}")

# Header-only libraries from Debian (JSON, stb), taken from the host's include folder one
# library at a time: the host's C headers must never reach the WebAssembly compiler.
find_path(SLOTS_HOST_NLOHMANN nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(SLOTS_HOST_STB stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
foreach(found SLOTS_HOST_NLOHMANN SLOTS_HOST_STB)
  if(NOT ${found})
    message(FATAL_ERROR "The web build needs nlohmann-json3-dev and libstb-dev; scripts/setup installs them")
  endif()
endforeach()
set(SLOTS_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SLOTS_HOST_HEADERS})
file(CREATE_LINK ${SLOTS_HOST_NLOHMANN}/nlohmann ${SLOTS_HOST_HEADERS}/nlohmann SYMBOLIC)
add_library(slots_web_host_headers INTERFACE)
target_include_directories(slots_web_host_headers SYSTEM INTERFACE ${SLOTS_HOST_HEADERS} ${SLOTS_HOST_STB})

include(${CMAKE_CURRENT_LIST_DIR}/web_libraries.cmake)
add_subdirectory(app/web)

enable_testing()
add_subdirectory(tests/web)
