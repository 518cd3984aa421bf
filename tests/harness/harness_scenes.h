// The harness's scenes: named commands (`run_command`) that clear the arena and set up objects,
// and the per-frame script of the scene that runs.
#pragma once

namespace title {
class Player;
}

namespace harness {

// Hooks the harness into the game update (harness_front_end.cpp): its test front end, the scene
// registration and the scenes' per-frame scripts.
// `check_world`: test the world's grid and particle values for finite ones every frame (false
// for benchmarks of the frame's cost: the shipped game checks them in debug builds only).
void front_end_install(bool check_world = true);

// Registers the scene commands with the named-variable registry (once; later calls do nothing).
void scenes_register();
// One frame of the running scene's script, after the objects have stepped.
void scene_step();

// One player on one side, as a single-player game starts: slot 0 in play on side 0 with the
// given lives and bombs, multiplier 1 and the first extra life and bomb at 100,000.
void single_side_reset(int lives, int bombs);

// The score-page scenes (harness_score_scenes.cpp): the page after a co-op and a versus game.
void score_scenes_register();
// Set by a scene that opens a front-end page of its own: the test page is then not reopened.
extern bool scene_keeps_page;

// The first-enemies scene (harness_player_scene.cpp): its command and its per-frame script.
void player_scenes_register();
void player_scene_step();

// What the ship scenes share (harness_player_scene.cpp). Empties the world and the slots, with one
// side of three lives and three bombs on slot 0.
void ResetForOneShip();
// Builds slot 0's ship at its spawn point, steered and fired by pad 0; null when it cannot be had.
title::Player* SpawnShip();
// A dead ship's slot counts down its respawn delay; then the ship comes back.
void RespawnShipWhenDue();
// True while any entity but a player lives.
bool AnyEnemyAlive();
// A long replay must keep every object somewhere real: the first non-finite position is reported
// on standard error (once per run) with the scene's name and the object's type id.
void CheckPositionsFinite(const char* scene);

// The wave-enemies scene (harness_wave_scene.cpp): its command and its per-frame script.
void wave_scenes_register();
void wave_scene_step();

// The Attractor chain scene (harness_wave_mass_gates.cpp): its command and its per-frame script.
void attractor_chain_scene_register();
void attractor_chain_scene_step();

// The shielded-enemies scene (harness_actors_more.cpp): its command, its per-frame script, and
// its spawn helper (two each of the Charger, Inflater, ArcGuard and KnockbackBlob and one
// SpiralOrbiter, appearing, clear of the ship's spawn point).
void actors_more_scene_register();
void actors_more_scene_step();
void actors_more_spawn();
// The second object scene (harness_objects_two_scene.cpp): its command and its per-frame script.
void objects_two_scene_register();
void objects_two_scene_step();
// The Darter, fuse, bouncer, shell and PowerUp scene and the edge-marker lighting
// (harness_objects_one.cpp): their commands and their per-frame script.
void objects_one_scenes_register();
void objects_one_scene_step();
// One enemy of each kind, frozen in a grid, no ship (harness_enemy_row.cpp): its command.
void enemy_row_scene_register();

}  // namespace harness
