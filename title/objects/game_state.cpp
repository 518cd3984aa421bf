/*
 * Provides the storage for the game state and the all-players-down word, and turns type ids and
 * modes into text through bounds-checked tables.
 */
#include "objects/game_state.h"

namespace title {

GameState game_state{};
int32_t all_players_down = 0;

const char* object_type_label(ObjectType type_id) {
  // Indexed by type number, so the order must match the ids; with too few entries the tail would
  // be null pointers, not a compile error.
  static constexpr const char* kLabels[kObjectTypeCount] = {
      "None",          "Player",       "Chaser",        "Attractor",     "WobbleChaser",
      "Bullet",        "Dodger",       "ShapeGhost",    "Type8",         "Splitter",
      "SplitterPiece", "Charger",      "Darter",        "TailLeader",    "TailSegment",
      "Blast",         "PowerUp",      "DividingPair",  "SpinHomer",     "Spinner",
      "ChildSpawner",  "SpawnedChild", "Wanderer",      "SpiralOrbiter", "GatePost",
      "KillMarker",    "Inflater",     "Shooter",       "CaptureZone",   "ChainSegment",
      "ChainRoot",     "ProximityShell", "KnockbackBlob", "Tumbler",     "Pickup",
      "FuseTarget",    "WallBouncer",  "ArcGuard"};
  const int32_t n = object_type_number(type_id);
  return n >= 0 && n < kObjectTypeCount ? kLabels[n] : "?";
}

const char* game_mode_label(GameMode mode) {
  static constexpr const char* kLabels[kGameModeCount] = {
      "timed", "lives", "stages", "calm-rush", "edges", "zones", "pair-shared", "pair-spinners"};
  // The mode is checked before its number is used as an index.
  return game_mode_known(mode) ? kLabels[game_mode_number(mode)] : "?";
}

}  // namespace title
