# The browser build's own libraries of the engine, the game and the drawing, made here from the
# same source folders as the desktop's (whose CMakeLists the browser build never reads), so that
# a change to how the desktop build groups its libraries leaves this one standing. Every file is
# included as "folder/file.h" from the source root.
#   slots_web_engine   platform/ with the browser forms of its native-only services
#   slots_web_game     the game's folders (and the rules, where they have a folder of their own)
#   slots_web_draw     draw/: the scene drawer, text, and the software rasteriser

# The engine: in the browser the native-only services give way to their browser forms
# (platform/web/): requests through the browser's fetch, JPEG through stb, files in IndexedDB.
file(GLOB SLOTS_WEB_ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.cpp
  ${PROJECT_SOURCE_DIR}/platform/web/*.cpp)
list(FILTER SLOTS_WEB_ENGINE_SOURCES EXCLUDE REGEX "/platform/(http_curl|jpeg_turbo|durable_posix|round_store_sqlite)\\.cpp$")
add_library(slots_web_engine STATIC ${SLOTS_WEB_ENGINE_SOURCES})
target_include_directories(slots_web_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(slots_web_engine PRIVATE slots_warnings slots_web_host_headers)
# stb's own code is not ours to warn about.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/web/stb_impl.cpp PROPERTIES COMPILE_OPTIONS "-w")
target_link_options(slots_web_engine INTERFACE -sFETCH=1 -lidbfs.js)

# The game: every folder of game code and the content builders (a folder not there is skipped).
set(SLOTS_WEB_GAME_FOLDERS rules core evaluation features presentation progression online screens content)
set(SLOTS_WEB_GAME_SOURCES)
foreach(folder IN LISTS SLOTS_WEB_GAME_FOLDERS)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND SLOTS_WEB_GAME_SOURCES ${sources})
  endif()
endforeach()
add_library(slots_web_game STATIC ${SLOTS_WEB_GAME_SOURCES})
target_include_directories(slots_web_game PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(slots_web_game PUBLIC slots_web_engine PRIVATE slots_warnings)
# The content comes built into the module at /content (web_app.cpp says so at run time).
target_compile_definitions(slots_web_game PUBLIC SLOTS_CONTENT_DIR="/content")

# The drawing. stb_truetype's code is compiled here (there is no libstb for WebAssembly).
file(GLOB SLOTS_WEB_DRAW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/draw/*.cpp)
add_library(slots_web_draw STATIC ${SLOTS_WEB_DRAW_SOURCES})
target_include_directories(slots_web_draw PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(slots_web_draw PUBLIC slots_web_game PRIVATE slots_warnings slots_web_host_headers)
set_source_files_properties(${PROJECT_SOURCE_DIR}/draw/font.cpp PROPERTIES
  COMPILE_DEFINITIONS SLOTS_STB_TRUETYPE_IMPLEMENTATION)
# The pixel loops are the frame's hot path: vectorised with WebAssembly's SIMD, which the
# rasteriser's SSE2 kernels compile to (emscripten maps the intrinsics).
set_source_files_properties(${PROJECT_SOURCE_DIR}/draw/raster.cpp ${PROJECT_SOURCE_DIR}/draw/picture_store.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-msimd128;-msse2")
