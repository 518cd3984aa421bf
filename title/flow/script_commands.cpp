/*
 * Turns a script word into a command object that places enemies or sets the wait before the next
 * command. script_create_command picks the class, parse resolves names to codes and stores them in
 * the fields, and execute works from those fields without touching the script text again.
 * Positions that can change, such as the lead player's, are looked up only when a command runs.
 * The counts and expected values come from the same fields, so they can be asked after parse
 * without spawning anything.
 */
#include "flow/script_commands.h"

#include <cstring>
#include <new>

#include "flow/flow_constants.h"
#include "flow/script_load.h"
#include "flow/spawn_constants.h"
#include "flow/spawn_formations.h"
#include "flow/spawn_placement.h"
#include "objects/player_queries.h"
#include "render/device/render_constants.h"
#include "wave_script/script_words.h"
#include "world/arena.h"

namespace title {

namespace {

// Wall-line places: long walls (sides 0, 1) and short walls (sides 2, 3), whole and half.
constexpr int32_t kLongWallWhole = 29;
// These figures feed count() alone, while execute leaves the number of enemies to the formations.
// A change to the formations' spacing has to be repeated here, or the expected values drift from
// what appears.
constexpr int32_t kLongWallHalf = 14;
constexpr int32_t kShortWallWhole = 19;
constexpr int32_t kShortWallHalf = 9;

// A count from the script, clamped so a slip cannot make a frame allocate without end.
int32_t CountArg(const ScriptArgs& args) {
  const int32_t raw = script_arg_int(args, kScriptKeyCount);
  // The command survives a bad count: by the reported range, 300 becomes 256 and -5 becomes 0,
  // with one report for the line.
  const int32_t count = script_count_clamped(raw);
  if (count != raw) script_parse_error("%s: count outside 0..256, clamped", args.word);
  return count;
}

}  // namespace

// near_ has no initialiser in the class, so it must be set here: parse leaves it alone when the
// line has no near key.
ScriptScatterCommand::ScriptScatterCommand() : near_(kSpawnClearance) {}

void ScriptScatterCommand::parse(const ScriptArgs& args) {
  count_ = CountArg(args);
  code_ = script_keyword_code(args, kScriptKeyType);
  // Both distances are optional and tested separately, so a line may override one and keep the
  // default of the other.
  if (script_has_name(args, kScriptKeyNear) != 0) near_ = script_arg_float(args, kScriptKeyNear);
  if (script_has_name(args, kScriptKeyFar) != 0) far_ = script_arg_float(args, kScriptKeyFar);
}

void ScriptScatterCommand::execute(ScriptCursor& /*cursor*/) {
  for (int32_t i = 0; i < count_; ++i) spawn_in_player_ring(code_, near_, far_);
}

int32_t ScriptScatterCommand::expected_value() const {
  return script_expected_value(code_, count_);
}

ScriptWaitCommand::ScriptWaitCommand() : seconds_(kTimerRest) {}

void ScriptWaitCommand::parse(const ScriptArgs& args) {
  seconds_ = script_arg_float(args, kScriptKeyWait);
}

// Assigns rather than adds, so whatever was left of the previous wait is replaced.
void ScriptWaitCommand::execute(ScriptCursor& cursor) { cursor.wait = seconds_; }

void ScriptEdgeCommand::parse(const ScriptArgs& args) {
  side_ = script_side_code(script_find_name(args, kScriptKeySide));
  code_ = script_keyword_code(args, kScriptKeyType);
  formation_ = script_arg_int(args, kScriptKeyFormation);
}

void ScriptEdgeCommand::execute(ScriptCursor& /*cursor*/) {
  // Side -1 is no wall: the formations place nothing for it.
  switch (formation_) {
    // Flipping the lowest bit swaps 0 with 1 and 2 with 3. The line moves to the other wall of the
    // same length, which is why count() can use side_ unflipped.
    case 1: spawn_half_line_along_edge(code_, side_ ^ 1, 0); break;
    case 2: spawn_half_line_along_edge(code_, side_, 1); break;
    default: spawn_line_along_edge(code_, side_, 0); break;
  }
}

int32_t ScriptEdgeCommand::count() const {
  // Counted as executed: formations 1 and 2 are half lines, any other a whole line.
  const bool half = formation_ == 1 || formation_ == 2;
  // For example, formation 2 on side 3 counts 9, and formation 0 on side 1 counts 29.
  switch (side_) {
    case 0:
    case 1: return half ? kLongWallHalf : kLongWallWhole;
    case 2:
    case 3: return half ? kShortWallHalf : kShortWallWhole;
    default: return 0;
  }
}

int32_t ScriptEdgeCommand::expected_value() const { return script_expected_value(code_, count()); }

ScriptRingCommand::ScriptRingCommand() : radius_(kTimerRest), start_angle_(kTimerRest) {}

void ScriptRingCommand::parse(const ScriptArgs& args) {
  count_ = CountArg(args);
  radius_ = script_arg_float(args, kScriptKeyNear);
  code_ = script_keyword_code(args, kScriptKeyType);
  // Script angles are degrees; the formations turn in radians.
  start_angle_ = script_arg_float(args, kScriptKeyAngle) * kAngleUnit;
  const int32_t place = script_place_code(script_find_name(args, kScriptKeyPlace));
  // Only these two places matter to a ring; any other name leaves anchor_ at its initial 0, the
  // lead player.
  if (place == kPlaceLead) anchor_ = 0;
  if (place == kPlaceCentre) anchor_ = 1;
}

void ScriptRingCommand::execute(ScriptCursor& /*cursor*/) {
  Point2 centre{kOrigin, kOrigin};
  // The lead is looked up on execution, so the ring closes around where the player is now, not
  // where they were at loading.
  if (anchor_ == 0) {
    if (const PlayerBase* lead = player_find_highest()) centre = lead->position;
  }
  spawn_ring_around(code_, count_, centre, radius_, start_angle_);
}

int32_t ScriptRingCommand::expected_value() const { return script_expected_value(code_, count_); }

ScriptClusterCommand::ScriptClusterCommand() : spread_(kTimerRest) {}

void ScriptClusterCommand::parse(const ScriptArgs& args) {
  // Kept as a code, not a position, because the lead player and the corner nearest to them move
  // between loading and execution.
  place_ = script_place_code(script_find_name(args, kScriptKeyPlace));
  code_ = script_keyword_code(args, kScriptKeyType);
  spread_ = script_arg_float(args, kScriptKeyNear);
  count_ = CountArg(args);
}

void ScriptClusterCommand::execute(ScriptCursor& /*cursor*/) {
  Point2 centre{kOrigin, kOrigin};
  script_place_position(centre, place_);
  spawn_cluster(code_, centre, spread_, count_);
}

int32_t ScriptClusterCommand::expected_value() const {
  return script_expected_value(code_, count_);
}

// North is negative y and west is positive x, so the signs run against the usual map. With extents
// 100 and 50, north-west gives (100, -50) and south-east (-100, 50).
void script_place_position(Point2& out, int32_t place) {
  const float X = arena_extent_x;
  const float Y = arena_extent_y;
  const float o = kOrigin;
  switch (place) {
    case kPlaceNorth: out = {o, -Y}; return;
    case kPlaceNorthWest: out = {X, -Y}; return;
    case kPlaceWest: out = {X, o}; return;
    case kPlaceSouthWest: out = {X, Y}; return;
    case kPlaceSouth: out = {o, Y}; return;
    case kPlaceSouthEast: out = {-X, Y}; return;
    case kPlaceEast: out = {-X, o}; return;
    case kPlaceNorthEast: out = {-X, -Y}; return;
    case kPlaceCorner: arena_corner_nearest_lead(out); return;
    case kPlaceLead:
      if (const PlayerBase* lead = player_find_highest()) {
        out = lead->position;
      } else {
        out = {o, o};
      }
      return;
    default: out = {o, o}; return;
  }
}

// The caller owns the result until a list takes it over. Words must match exactly, including case,
// and a failed allocation looks the same to the caller as an unknown word.
ScriptCommand* script_create_command(const char* word) {
  if (std::strcmp(word, kScriptWordScatter) == 0) return new (std::nothrow) ScriptScatterCommand;
  if (std::strcmp(word, kScriptWordWait) == 0) return new (std::nothrow) ScriptWaitCommand;
  if (std::strcmp(word, kScriptWordEdge) == 0) return new (std::nothrow) ScriptEdgeCommand;
  if (std::strcmp(word, kScriptWordRing) == 0) return new (std::nothrow) ScriptRingCommand;
  if (std::strcmp(word, kScriptWordCluster) == 0) return new (std::nothrow) ScriptClusterCommand;
  return nullptr;
}

}  // namespace title
