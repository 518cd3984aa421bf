// The wave-script commands: one class per command word (scatter, wait, edge line, ring, cluster).
// A command reads its fields from the line's arguments once, when the script is loaded, and then
// runs when the scripted mode reaches it. Every enemy is made through the spawn formations and
// placements, so the spawn factory's cues and rules apply. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"
#include "wave_script/script_args.h"
#include "wave_script/spawn_codes.h"

namespace title {

// The scripted mode's run position; a command touches only the wait.
struct ScriptCursor {
  int32_t stage;         // the current stage, 0..19 while playing, 20 after the last
  int32_t next_command;  // index into script_commands of the next command to run
  float wait;            // seconds before the next command may run
};

class ScriptCommand {
 public:
  virtual ~ScriptCommand() = default;
  // Reads the command's fields from the named arguments; absent keys keep the initial values.
  virtual void parse(const ScriptArgs& args) = 0;
  // Performs the command once.
  virtual void execute(ScriptCursor& cursor) = 0;
  // How many enemies the command makes.
  virtual int32_t count() const = 0;
  // script_expected_value of the command's spawn code and count.
  virtual int32_t expected_value() const = 0;
};

// The default distance band of a scatter: from the spawn clearance to a third of the arena.
inline constexpr float kScatterFar = 400.0f;

class ScriptScatterCommand final : public ScriptCommand {
 public:
  void parse(const ScriptArgs& args) override;
  void execute(ScriptCursor& cursor) override;
  int32_t count() const override { return count_; }
  int32_t expected_value() const override;

  int32_t count_ = 0;
  SpawnCode code_ = kSpawnNone;
  float near_;
  float far_ = kScatterFar;
  ScriptScatterCommand();
};

class ScriptWaitCommand final : public ScriptCommand {
 public:
  void parse(const ScriptArgs& args) override;
  void execute(ScriptCursor& cursor) override;
  int32_t count() const override { return 0; }
  int32_t expected_value() const override { return 0; }

  float seconds_;
  ScriptWaitCommand();
};

// A line of enemies along a wall: formation 0 the whole wall, 1 and 2 half a wall.
class ScriptEdgeCommand final : public ScriptCommand {
 public:
  void parse(const ScriptArgs& args) override;
  void execute(ScriptCursor& cursor) override;
  // What the line makes: 29 or 14 on the long walls (sides 0, 1), 19 or 9 on the short walls
  // (sides 2, 3), 0 for no side. A formation above 2 makes a whole line and counts as one.
  int32_t count() const override;
  int32_t expected_value() const override;

  int32_t side_ = -1;
  SpawnCode code_ = kSpawnNone;
  int32_t formation_ = 0;
};

class ScriptRingCommand final : public ScriptCommand {
 public:
  void parse(const ScriptArgs& args) override;
  void execute(ScriptCursor& cursor) override;
  int32_t count() const override { return count_; }
  int32_t expected_value() const override;

  int32_t count_ = 0;
  float radius_;
  SpawnCode code_ = kSpawnNone;
  int32_t anchor_ = 0;  // 0 the lead player (the origin without one), 1 the origin
  float start_angle_;  // radians: the script's degrees times kAngleUnit
  ScriptRingCommand();
};

class ScriptClusterCommand final : public ScriptCommand {
 public:
  void parse(const ScriptArgs& args) override;
  void execute(ScriptCursor& cursor) override;
  int32_t count() const override { return count_; }
  int32_t expected_value() const override;

  SpawnCode code_ = kSpawnNone;
  int32_t place_ = -1;
  float spread_;
  int32_t count_ = 0;
  ScriptClusterCommand();
};

// A new command of the word's class with its initial fields; null for any other word or when
// the allocation fails.
ScriptCommand* script_create_command(const char* word);

// The position of a place code 0..10: the arena's edge points and centre, the corner nearest the
// lead player, the lead player; the origin for place 10 without a lead and for any other code.
void script_place_position(Point2& out, int32_t place);

}  // namespace title
