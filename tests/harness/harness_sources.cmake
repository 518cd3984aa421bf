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
