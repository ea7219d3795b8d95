# The layers of the code and which of them each may use: this table is the one place that
# states the direction. Every layer is one library whose include root holds its own folders
# only (links made in the build tree, so that files stay where they are and are included as
# "folder/file.h" as ever); a file sees the headers of its own layer and of the layers its
# library links, nothing else, and an include the wrong way does not compile. The tests that
# slots_check_layers() adds prove it for every pair: a header of a layer that may not be used
# fails to compile there, as not found.
#
#   layer    folders                                                  may use
#   engine   platform                                                 (nothing of ours)
#   rules    rules                                                    (nothing of ours)
#   game     core evaluation features progression online screens content   engine rules
#   server   server (its own include root: its files include each other by bare name)   rules

set(SLOTS_LAYERS engine rules game server)

set(SLOTS_LAYER_engine_FOLDERS platform)
set(SLOTS_LAYER_engine_USES)

set(SLOTS_LAYER_rules_FOLDERS rules)
set(SLOTS_LAYER_rules_USES)

set(SLOTS_LAYER_game_FOLDERS core evaluation features presentation progression online screens content)
set(SLOTS_LAYER_game_USES engine rules)

set(SLOTS_LAYER_server_FOLDERS server)
set(SLOTS_LAYER_server_USES rules)

# The library of each layer.
set(SLOTS_LAYER_engine_TARGET slots_platform)
set(SLOTS_LAYER_rules_TARGET slots_rules)
set(SLOTS_LAYER_game_TARGET slots_game)
set(SLOTS_LAYER_server_TARGET slots_server_lib)

# slots_layer_library(LAYER name [SOURCES ...]): the layer's static library, with its include
# root and linked to the libraries of the layers it may use.
function(slots_layer_library)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES" ${ARGN})
  set(layer ${ARG_LAYER})
  set(target ${SLOTS_LAYER_${layer}_TARGET})
  set(root ${PROJECT_BINARY_DIR}/layer_roots/${layer})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS SLOTS_LAYER_${layer}_FOLDERS)
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  foreach(used IN LISTS SLOTS_LAYER_${layer}_USES)
    target_link_libraries(${target} PUBLIC ${SLOTS_LAYER_${used}_TARGET})
  endforeach()
  target_link_libraries(${target} PRIVATE slots_warnings)
endfunction()

# Checks every layer library's links against the table, and adds a compile test for every
# layer and every layer it may not use.
function(slots_check_layers)
  set(targets)
  foreach(layer IN LISTS SLOTS_LAYERS)
    list(APPEND targets ${SLOTS_LAYER_${layer}_TARGET})
  endforeach()
  foreach(layer IN LISTS SLOTS_LAYERS)
    set(target ${SLOTS_LAYER_${layer}_TARGET})
    if(NOT TARGET ${target})
      continue()
    endif()
    set(allowed)
    foreach(used IN LISTS SLOTS_LAYER_${layer}_USES)
      list(APPEND allowed ${SLOTS_LAYER_${used}_TARGET})
    endforeach()
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST targets AND NOT link IN_LIST allowed)
        message(FATAL_ERROR "layer ${layer} (${target}) links ${link}, a layer it may not use")
      endif()
    endforeach()
    foreach(other IN LISTS SLOTS_LAYERS)
      if(other STREQUAL layer OR other IN_LIST SLOTS_LAYER_${layer}_USES)
        continue()
      endif()
      # One header of the other layer, included as its own layer includes it.
      list(GET SLOTS_LAYER_${other}_FOLDERS 0 folder)
      file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
      list(SORT headers)
      list(GET headers 0 header)
      set(probe ${PROJECT_BINARY_DIR}/layer_probes/${layer}_includes_${other}.cpp)
      file(WRITE ${probe} "// A file of layer ${layer} that includes a header of layer ${other}: must not compile.\n#include \"${header}\"\n")
      add_test(NAME layers.${layer}_cannot_include_${other}
        COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
          "-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,;-I>" ${probe}
        COMMAND_EXPAND_LISTS)
      string(REPLACE "." "\\." pattern "${header}: No such file or directory")
      set_tests_properties(layers.${layer}_cannot_include_${other} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
    endforeach()
  endforeach()
endfunction()
