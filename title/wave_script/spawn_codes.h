// The spawn codes: which class (or pair, or group) a spawn makes. The wave scripts name them by
// their type words (script_words.cpp), the flow's directors and the spawn factory by these names.
#pragma once

#include <cstdint>

namespace title {

// The factory, the formations and the directors take a SpawnCode, never a bare number; the names
// stay unqualified in the title.
enum class SpawnCode : int32_t {
  kSpawnNone = 0,  // no enemy: a first-spawn entry but no class
  kSpawnSpinHomer = 1,
  kSpawnChaser = 2,
  kSpawnDodger = 3,
  kSpawnSplitter = 4,
  kSpawnAttractor = 5,
  kSpawnCharger = 6,
  kSpawnDarters = 7,  // two Darters side by side
  kSpawnTailLeader = 8,
  kSpawnDividingPair = 9,
  kSpawnSpinner = 10,
  kSpawnChildSpawner = 11,
  kSpawnWanderer = 12,
  kSpawnWandererQuiet = 13,  // a Wanderer without the spawn cue; no script word
  kSpawnWobbleChaser = 14,
  kSpawnSpiralOrbiter = 15,
  kSpawnGatePair = 16,
  kSpawnInflater = 17,
  kSpawnShooter = 18,
  kSpawnChainRoot = 19,
  kSpawnProximityShell = 20,
  kSpawnKnockbackBlob = 21,
  kSpawnTumbler = 22,
  kSpawnFuseTarget = 23,   // no script word
  kSpawnWallBouncer = 24,  // no script word
  kSpawnArcGuard = 25,
};

using enum SpawnCode;

// A code's number: the index of the tables kept per code, and what the logs print.
constexpr int32_t spawn_code_number(SpawnCode code) { return static_cast<int32_t>(code); }
// The code a number names (a tunable's value, a test's table); it may be outside 0..25, which
// the factory refuses with a log line.
constexpr SpawnCode spawn_code_from_number(int32_t number) { return static_cast<SpawnCode>(number); }

inline constexpr int32_t kSpawnCodeCount = spawn_code_number(kSpawnArcGuard) + 1;
inline constexpr SpawnCode kSpawnCodeFirst = kSpawnSpinHomer;
inline constexpr SpawnCode kSpawnCodeLast = kSpawnArcGuard;

}  // namespace title
