// The game's platform session and its score write, on queue A: a SessionTask creates, joins and
// starts the session of a game, a ScoreWriteTask writes the score while it is started, a
// SessionEndTask ends and deletes it. Queue order keeps the three in sequence.
#pragma once

#include <cstdint>

#include "foundation/game_modes.h"
#include "online/online_task.h"
#include "runtime/online/sessions.h"

namespace title {

inline constexpr int32_t kSessionMembers = 4;

struct SessionMember {
  int32_t user;   // -1: none
  uint64_t xuid;
};

struct SessionRecord {
  HandleWord handle;  // kInvalidHandleValue: none
  int32_t user_count;
  SessionMember members[kSessionMembers];
  bool started;
  bool stats;  // created for leaderboard writes
};

extern SessionRecord session_record;

// Creation flags of a session that writes statistics.
inline constexpr uint32_t kSessionStatsFlags = 0x706;
// Presence, game type and game mode contexts.
inline constexpr uint32_t kContextPresence = 0x8001;
inline constexpr uint32_t kContextGameType = 0x800A;
inline constexpr uint32_t kContextGameMode = 0x800B;
inline constexpr uint32_t kContextTitle = 0;

void session_record_init(SessionRecord* record);
// The presence of every user index, and of the session's members, in a game mode.
uint32_t session_presence_all(GameMode mode);
uint32_t session_presence_member(GameMode mode);

class SessionTask : public OnlineTask {
 public:
  SessionTask(SessionRecord* record, const int32_t (&candidate_users)[kSessionMembers],
              bool with_stats);
  bool Step() override;

  SessionRecord* session;
  int32_t candidates[kSessionMembers];
  bool stats;
  uint64_t nonce = 0;
  zev::kernel::XSESSION_INFO session_info{};
  uint32_t join_users[kSessionMembers] = {};
  int32_t join_private[kSessionMembers] = {};
  // The game mode and multiplayer flag as the game start left them, for the worker's step.
  GameMode mode = kGameModeTimed;
  bool multiplayer = false;
};

class SessionEndTask : public OnlineTask {
 public:
  explicit SessionEndTask(SessionRecord* record);
  bool Step() override;
  void Finish() override;

  SessionRecord* session;
};

class ScoreWriteTask : public OnlineTask {
 public:
  ScoreWriteTask(SessionRecord* record, int32_t board_id, int64_t score);
  bool Step() override;
  void Error(uint32_t code) override;

  SessionRecord* session;
  zev::kernel::XUSER_PROPERTY property;
  zev::kernel::XSESSION_VIEW_PROPERTIES view;

 private:
  // The single member's slot when it still holds the member's profile online, else null; the
  // mode slot of the board in *slot_index (-1 when none).
  struct UserSlot* own_slot(int32_t* slot_index) const;
};

}  // namespace title
