# The layers of the code and which of them each may use: this table is the one place that
# states the direction. Every layer is a library (the apps: one per app) whose include root
# holds its own folders only (links made in the build tree, so that files stay where they are
# and are included as "folder/file.h" as ever); a file sees the headers of its own layer and of
# the layers it may use, nothing else, and an include the wrong way does not compile. The tests
# that slots_check_layers() adds prove it for every pair: a header of a layer that may not be
# used fails to compile there, as not found.
#
#   layer         folders                      what it is
#   engine        platform                     the engine: objects, scenes, input, sounds, web
#   rules         rules                        the rules of play over values (no engine)
#   state         core evaluation progression  the machine's state and its controllers
#   widgets       screens                      screens and widgets the scenes are built of
#   presentation  features presentation        the feature screens and the machine's shows
#   online        online                       the online client (ranking, jackpot, avatars)
#   content       content                      the scene builders that wire the parts together
#   drawing       draw                         the draw list of a scene and its rasteriser
#   apps          app                          the desktop game, the QA driver, the simulator
#   server        server (its own include root: its files include each other by bare name)
#
# A layer's list of what it may use is complete (what a used layer may use is in it too): the
# check refuses a table that is not.

set(SLOTS_LAYERS engine rules state widgets presentation online content drawing apps server)

set(SLOTS_LAYER_engine_FOLDERS platform)
set(SLOTS_LAYER_engine_USES)

set(SLOTS_LAYER_rules_FOLDERS rules)
set(SLOTS_LAYER_rules_USES)

set(SLOTS_LAYER_state_FOLDERS core evaluation progression)
set(SLOTS_LAYER_state_USES engine rules)

set(SLOTS_LAYER_widgets_FOLDERS screens)
set(SLOTS_LAYER_widgets_USES engine)

set(SLOTS_LAYER_presentation_FOLDERS features presentation)
set(SLOTS_LAYER_presentation_USES state widgets engine rules)

set(SLOTS_LAYER_online_FOLDERS online)
set(SLOTS_LAYER_online_USES state engine rules)

set(SLOTS_LAYER_content_FOLDERS content)
set(SLOTS_LAYER_content_USES presentation online state widgets engine rules)

set(SLOTS_LAYER_drawing_FOLDERS draw)
set(SLOTS_LAYER_drawing_USES state widgets engine rules)

set(SLOTS_LAYER_apps_FOLDERS app)
set(SLOTS_LAYER_apps_USES content drawing presentation online state widgets engine rules)

set(SLOTS_LAYER_server_FOLDERS server)
set(SLOTS_LAYER_server_USES rules)

# The library of each layer (the apps name theirs when they make them; the server makes its own).
set(SLOTS_LAYER_engine_TARGET slots_platform)
set(SLOTS_LAYER_rules_TARGET slots_rules)
set(SLOTS_LAYER_state_TARGET slots_state)
set(SLOTS_LAYER_widgets_TARGET slots_widgets)
set(SLOTS_LAYER_presentation_TARGET slots_presentation)
set(SLOTS_LAYER_online_TARGET slots_online)
set(SLOTS_LAYER_content_TARGET slots_content)
set(SLOTS_LAYER_drawing_TARGET slots_draw)
set(SLOTS_LAYER_server_TARGET slots_server_lib)

# The include root of a layer: links to its folders only.
function(slots_layer_root layer out)
  set(root ${PROJECT_BINARY_DIR}/layer_roots/${layer})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS SLOTS_LAYER_${layer}_FOLDERS)
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# slots_layer_library(LAYER name [TARGET target] [SOURCES ...]): a static library of the layer,
# with its include root and linked to the libraries of the layers it may use. TARGET names a
# library of a layer that has several (the apps); the others have the one the table names.
function(slots_layer_library)
  cmake_parse_arguments(ARG "" "LAYER;TARGET" "SOURCES" ${ARGN})
  set(layer ${ARG_LAYER})
  if(NOT layer IN_LIST SLOTS_LAYERS)
    message(FATAL_ERROR "slots_layer_library: ${layer} is not a layer of cmake/layers.cmake")
  endif()
  if(ARG_TARGET)
    set(target ${ARG_TARGET})
  else()
    set(target ${SLOTS_LAYER_${layer}_TARGET})
  endif()
  slots_layer_root(${layer} root)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  foreach(used IN LISTS SLOTS_LAYER_${layer}_USES)
    target_link_libraries(${target} PUBLIC ${SLOTS_LAYER_${used}_TARGET})
  endforeach()
  target_link_libraries(${target} PRIVATE slots_warnings)
  set_property(GLOBAL APPEND PROPERTY SLOTS_LAYER_${layer}_TARGETS ${target})
endfunction()

# The libraries made for a layer so far.
function(slots_layer_targets layer out)
  get_property(targets GLOBAL PROPERTY SLOTS_LAYER_${layer}_TARGETS)
  if(NOT targets AND TARGET ${SLOTS_LAYER_${layer}_TARGET})
    set(targets ${SLOTS_LAYER_${layer}_TARGET})
  endif()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Checks the table and every layer library's links against it, and adds a compile test for
# every layer and every layer it may not use.
function(slots_check_layers)
  set(all_targets)
  foreach(layer IN LISTS SLOTS_LAYERS)
    slots_layer_targets(${layer} targets)
    list(APPEND all_targets ${targets})
    foreach(used IN LISTS SLOTS_LAYER_${layer}_USES)
      foreach(further IN LISTS SLOTS_LAYER_${used}_USES)
        if(NOT further IN_LIST SLOTS_LAYER_${layer}_USES)
          message(FATAL_ERROR "layer ${layer} uses ${used}, which uses ${further}: the table must say ${layer} uses ${further}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  foreach(layer IN LISTS SLOTS_LAYERS)
    slots_layer_targets(${layer} targets)
    set(allowed ${targets})
    foreach(used IN LISTS SLOTS_LAYER_${layer}_USES)
      slots_layer_targets(${used} used_targets)
      list(APPEND allowed ${used_targets})
    endforeach()
    foreach(target IN LISTS targets)
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link IN_LIST all_targets AND NOT link IN_LIST allowed)
          message(FATAL_ERROR "layer ${layer} (${target}) links ${link}, a layer it may not use")
        endif()
      endforeach()
      foreach(other IN LISTS SLOTS_LAYERS)
        if(other STREQUAL layer OR other IN_LIST SLOTS_LAYER_${layer}_USES)
          continue()
        endif()
        # One header of each folder of the other layer, included as its own layer includes it.
        foreach(folder IN LISTS SLOTS_LAYER_${other}_FOLDERS)
          file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
          if(NOT headers)
            continue()
          endif()
          list(SORT headers)
          list(GET headers 0 header)
          set(name ${target}_includes_${folder})
          string(REPLACE "/" "_" name "${name}")
          set(probe ${PROJECT_BINARY_DIR}/layer_probes/${name}.cpp)
          file(WRITE ${probe} "// A file of layer ${layer} that includes a header of layer ${other}: must not compile.\n#include \"${header}\"\n")
          add_test(NAME layers.${layer}.${target}_cannot_include_${folder}
            COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
              "-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,;-I>" ${probe}
            COMMAND_EXPAND_LISTS)
          string(REPLACE "." "\\." pattern "${header}: No such file or directory")
          set_tests_properties(layers.${layer}.${target}_cannot_include_${folder} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()
