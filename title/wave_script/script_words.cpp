/*
 * Turns the words of a wave script into the numbers the spawning code works with, by searching
 * constant tables from the front with strcmp. A type word leads to a spawn code, a place word to
 * its index, a wall's first letter to 0..3 and a command word to the list of keys it reads.
 * Nothing here changes between calls, so no order of calls is needed, and the pointers handed out
 * refer to static tables that callers must not free. Text that matches nothing comes back as null,
 * -1 or the no-enemy code, not as an error.
 */
#include "wave_script/script_words.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace title {

namespace {

// The no-enemy word first, then the spawn codes in order; codes 12 and 16 have a second word
// right after their first. Codes 13, 23 and 24 have no word and cannot be scripted. The words
// are the class names the spawn codes make.
constexpr ScriptTypeWord kTypeWords[] = {
    {"None", kSpawnNone},
    {"SpinHomer", kSpawnSpinHomer},
    {"Chaser", kSpawnChaser},
    {"Dodger", kSpawnDodger},
    {"Splitter", kSpawnSplitter},
    {"Attractor", kSpawnAttractor},
    {"Charger", kSpawnCharger},
    {"Darter", kSpawnDarters},
    {"TailLeader", kSpawnTailLeader},
    {"DividingPair", kSpawnDividingPair},
    {"Spinner", kSpawnSpinner},
    {"ChildSpawner", kSpawnChildSpawner},
    {"Wanderer", kSpawnWanderer},
    {"Drifter", kSpawnWanderer},
    {"WobbleChaser", kSpawnWobbleChaser},
    {"SpiralOrbiter", kSpawnSpiralOrbiter},
    {"GatePost", kSpawnGatePair},
    {"Gate", kSpawnGatePair},
    {"Inflater", kSpawnInflater},
    {"Shooter", kSpawnShooter},
    {"ChainRoot", kSpawnChainRoot},
    {"ProximityShell", kSpawnProximityShell},
    {"KnockbackBlob", kSpawnKnockbackBlob},
    {"Tumbler", kSpawnTumbler},
    {"ArcGuard", kSpawnArcGuard},
};
// A row number is not a spawn code: the second word for code 12 sits in row 13 and shifts the rows
// after it.
constexpr int32_t kTypeWordCount = static_cast<int32_t>(sizeof(kTypeWords) / sizeof(kTypeWords[0]));

// The compass names follow the wall letters: N is the y = -Y wall, E the x = -X wall.
constexpr const char* kPlaceWords[kPlaceCount] = {
    "North", "NorthWest", "West", "SouthWest", "South", "SouthEast",
    "East",  "NorthEast", "Centre", "Corner", "Player",
};

// The value of one object by spawn code 0..25.
constexpr int32_t kValueByCode[spawn_code_number(kScriptLastCode) + 1] = {
    0,                 // no enemy
    2, 2, 2, 3, 5,     // 1..5
    8, 1, 6, 0, 3,     // 6..10
    8, 4, 0, 1, 0,     // 11..15
    3, 3, 3, 0, 2,     // 16..20
    0, 2, 0, 2, 2,     // 21..25
};

}  // namespace

const ScriptTypeWord* script_type_word_find(const char* text) {
  for (const ScriptTypeWord& t : kTypeWords) {
    // The no-enemy word has a row too, so null means an unknown word and nothing else.
    if (std::strcmp(text, t.word) == 0) return &t;
  }
  return nullptr;
}

SpawnCode script_keyword_code(const ScriptArgs& args, const char* key) {
  // Unknown words and the no-enemy word end in the same code here; a caller that must tell them
  // apart needs script_type_word_find.
  const ScriptTypeWord* t = script_type_word_find(script_find_name(args, key));
  return t != nullptr ? t->code : kScriptNoEnemy;
}

int32_t script_place_code(const char* text) {
  for (int32_t i = 0; i < kPlaceCount; ++i) {
    // The index itself is the ScriptPlace value, so the table must keep the enum's order.
    if (std::strcmp(text, kPlaceWords[i]) == 0) return i;
  }
  return -1;
}

int32_t script_side_code(const char* text) {
  // The cast keeps toupper defined for characters above 127, where char may be negative. Only the
  // first letter counts, and these numbers are not place codes: South is 1 here but 4 there.
  switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'N': return 0;
    case 'S': return 1;
    case 'E': return 2;
    case 'W': return 3;
    default: return -1;
  }
}

int32_t script_expected_value(SpawnCode code, int32_t count) {
  const int32_t n = spawn_code_number(code);
  // Guards the table index, since a SpawnCode made from a plain number may lie outside the table.
  if (n < 1 || n > spawn_code_number(kScriptLastCode)) return 0;
  // Widened before multiplying: code 6 is worth 8, so a count of 300,000,000 gives 2,400,000,000,
  // which is cut to 2,147,483,647.
  const int64_t v = int64_t{kValueByCode[n]} * count;
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

const ScriptTypeWord* script_type_words(int32_t* count) {
  *count = kTypeWordCount;
  return kTypeWords;
}

}  // namespace title

namespace title {

// Clamps silently, 300 to 256 and -5 to 0; a caller notices by comparing the result with its
// argument.
int32_t script_count_clamped(int32_t count) {
  if (count < 0) return 0;
  return count > kScriptCountMax ? kScriptCountMax : count;
}

const char* const* script_command_keys(const char* word) {
  // The key lists are static because their addresses are returned; the closing null is what ends a
  // caller's walk.
  static constexpr const char* kScatter[] = {kScriptKeyCount, kScriptKeyType, kScriptKeyNear,
                                             kScriptKeyFar, nullptr};
  static constexpr const char* kWait[] = {kScriptKeyWait, nullptr};
  static constexpr const char* kEdge[] = {kScriptKeySide, kScriptKeyType, kScriptKeyFormation,
                                          nullptr};
  static constexpr const char* kRing[] = {kScriptKeyCount, kScriptKeyNear, kScriptKeyType,
                                          kScriptKeyPlace, kScriptKeyAngle, nullptr};
  static constexpr const char* kCluster[] = {kScriptKeyType, kScriptKeyPlace, kScriptKeyNear,
                                             kScriptKeyCount, nullptr};
  struct Entry {
    const char* word;
    const char* const* keys;
  };
  static constexpr Entry kCommands[] = {{kScriptWordScatter, kScatter}, {kScriptWordWait, kWait},
                                        {kScriptWordEdge, kEdge},       {kScriptWordRing, kRing},
                                        {kScriptWordCluster, kCluster}};
  for (const Entry& e : kCommands) {
    if (std::strcmp(word, e.word) == 0) return e.keys;
  }
  return nullptr;
}

}  // namespace title
