# The world harness's front end and scenes, shared by the world-harness program and the benchmarks
# that play a scripted game with it: one list, so a new scene reaches both.
set(PRISMORA_HARNESS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/harness_front_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_scenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_player_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/world_effects_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_wave_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_wave_chasers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_wave_mass_gates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_score_scenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_actors_more.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_objects_two_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_objects_one.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness_enemy_row.cpp)
# The scripted four-player game played in a child process with the harness's front end, for the
# benchmark and the test that count its allocations and time its frames (one library: the
# harness's files reuse local names, so they are never compiled in one batch).
if(NOT TARGET prismora_steady_play_game)
  add_library(prismora_steady_play_game STATIC ${PRISMORA_HARNESS_SOURCES}
              ${CMAKE_CURRENT_LIST_DIR}/steady_play_game.cpp)
  target_include_directories(prismora_steady_play_game PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(prismora_steady_play_game PUBLIC prismora_shell bench_allocation_counter)
  # Exported symbols let an allocation's stack name the function that made it.
  target_link_options(prismora_steady_play_game INTERFACE -rdynamic)
endif()
