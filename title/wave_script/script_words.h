// The words of the wave-script language: five command words, nine argument keys, the type words
// that name spawn codes, the place words and the compass letters of a wall, and the value of
// each spawn code that a stage's bar measures. Words compare exactly (case-sensitive), except
// the compass letter, which is upper-cased first.
#pragma once

#include <cstdint>

#include "wave_script/script_args.h"
#include "wave_script/spawn_codes.h"

namespace title {

// Command words, one per command class, in the order they are tested.
inline constexpr const char* kScriptWordScatter = "scatter";
inline constexpr const char* kScriptWordWait = "wait";
inline constexpr const char* kScriptWordEdge = "edge";
inline constexpr const char* kScriptWordRing = "ring";
inline constexpr const char* kScriptWordCluster = "cluster";

// Argument keys, by role.
inline constexpr const char* kScriptKeyCount = "count";          // scatter, ring, cluster
inline constexpr const char* kScriptKeyType = "type";            // every spawning command
inline constexpr const char* kScriptKeyNear = "near";            // least distance, radius, spread
inline constexpr const char* kScriptKeyFar = "far";              // scatter: greatest distance
inline constexpr const char* kScriptKeyWait = "seconds";         // wait
inline constexpr const char* kScriptKeySide = "side";            // edge: N, S, E or W
inline constexpr const char* kScriptKeyFormation = "formation";  // edge: 0 whole, 1 and 2 half
inline constexpr const char* kScriptKeyPlace = "place";          // ring, cluster
inline constexpr const char* kScriptKeyAngle = "angle";          // ring: start angle in degrees

// Spawn codes a script can name run 1..25; 0 is no enemy.
inline constexpr SpawnCode kScriptNoEnemy = kSpawnNone;
inline constexpr SpawnCode kScriptLastCode = kSpawnCodeLast;

// Place codes of the place words: eight arena edge points, the centre, the corner nearest the
// lead player and the lead player's position.
enum ScriptPlace : int32_t {
  kPlaceNorth = 0,      // (origin, -Y)
  kPlaceNorthWest = 1,  // (X, -Y)
  kPlaceWest = 2,       // (X, origin)
  kPlaceSouthWest = 3,  // (X, Y)
  kPlaceSouth = 4,      // (origin, Y)
  kPlaceSouthEast = 5,  // (-X, Y)
  kPlaceEast = 6,       // (-X, origin)
  kPlaceNorthEast = 7,  // (-X, -Y)
  kPlaceCentre = 8,
  kPlaceCorner = 9,
  kPlaceLead = 10,
  kPlaceCount = 11,
};

// The spawn code of the key's value: kScriptNoEnemy when the value is empty, the no-enemy word or
// no type word at all; otherwise the code of the first type word it equals.
SpawnCode script_keyword_code(const ScriptArgs& args, const char* key);
// The place code of the first place word the text equals, or -1.
int32_t script_place_code(const char* text);
// The wall of the value's first letter, upper-cased: N 0, S 1, E 2, W 3; -1 for anything else.
int32_t script_side_code(const char* text);
// count times the value of one object of the code (0 outside 1..25), as a 32-bit product
// that saturates instead of overflowing.
int32_t script_expected_value(SpawnCode code, int32_t count);

// The vocabulary in test order, for the content check and the tests.
struct ScriptTypeWord {
  const char* word;
  SpawnCode code;
};
const ScriptTypeWord* script_type_words(int32_t* count);
// The first type word the text equals, or null when it is none (the no-enemy word is one).
const ScriptTypeWord* script_type_word_find(const char* text);

}  // namespace title

namespace title {

// The most objects one command may make: a larger count is clamped to it and reported, so a
// slip in a script cannot make a frame allocate without end.
inline constexpr int32_t kScriptCountMax = 256;
// A count clamped into 0..kScriptCountMax.
int32_t script_count_clamped(int32_t count);

// The keys each command word reads (null-terminated), or null for a word that is no command.
const char* const* script_command_keys(const char* word);

}  // namespace title
