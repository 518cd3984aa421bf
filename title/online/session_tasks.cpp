/*
 * Keeps one online session in step with the game: one task creates, joins and starts it, one ends
 * and deletes it, and one writes a score to it. They share session_record, which holds the handle,
 * the members and whether the session started. A score needs a started session with stats, so the
 * start must have run before it and the end must not. Some steps are handed to a worker by
 * advancing the step first, so that the worker enters the next case. The entry points at the
 * bottom only gather arguments and queue the tasks.
 */
#include "online/session_tasks.h"

#include <new>

#include "objects/game_state.h"
#include "online/friends_board.h"
#include "online/leaderboard_view.h"
#include "online/mode_slots.h"
#include "online/online_log.h"
#include "online/platform_services.h"
#include "online/session_link.h"
#include "online/user_slots.h"
#include "runtime/online/users.h"

namespace title {

namespace k = zev::kernel;

SessionRecord session_record{k::kInvalidHandleValue, 0, {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}},
                             false, false};

namespace {

constexpr const char* kSessionTaskName = "SessionTask";
constexpr const char* kSessionEndTaskName = "SessionEndTask";
constexpr const char* kScoreWriteTaskName = "ScoreWriteTask";
constexpr int32_t kSignedInOnline = 2;
constexpr uint32_t kGameTypeValue = 1;
constexpr uint32_t kGameModeValue = 0;
constexpr uint32_t kPresenceCleared = 0;

// Presence values by game mode 0..5; any other mode takes the first.
constexpr uint32_t kPresenceAll[6] = {7, 8, 11, 12, 10, 9};
// Each value is 6 below the one for the same mode in kPresenceAll; mode 2, for instance, gives 11
// there and 5 here.
constexpr uint32_t kPresenceMember[6] = {1, 2, 5, 6, 4, 3};

// The presence table's row of a mode: its number for modes 0..5, else the first.
int32_t presence_row(GameMode mode) {
  const int32_t number = game_mode_number(mode);
  return number >= 0 && number < 6 ? number : 0;
}

void set_presence_cleared() {
  for (uint32_t u = 0; u < k::kMaxUsers; ++u) k::XUserSetContext(u, kContextPresence, kPresenceCleared);
}

}  // namespace

// Forgets the handle without closing it, so a caller must delete or close a live session first.
void session_record_init(SessionRecord* record) {
  record->handle = k::kInvalidHandleValue;
  record->user_count = 0;
  for (SessionMember& m : record->members) m = SessionMember{-1, 0};
  record->started = false;
  record->stats = false;
}

uint32_t session_presence_all(GameMode mode) { return kPresenceAll[presence_row(mode)]; }

uint32_t session_presence_member(GameMode mode) { return kPresenceMember[presence_row(mode)]; }

// ---- start ----

SessionTask::SessionTask(SessionRecord* record, const int32_t (&candidate_users)[kSessionMembers],
                         bool with_stats)
    : OnlineTask(kSessionTaskName), session(record), stats(with_stats) {
  for (int32_t i = 0; i < kSessionMembers; ++i) candidates[i] = candidate_users[i];
}

bool SessionTask::Step() {
  switch (step) {
    case 0: {
      // A session the previous game left (its end never ran) is deleted first, so its handle
      // is not lost with the reset.
      if (session->handle != k::kInvalidHandleValue) {
        TITLE_LOG_INFO(OnlineLog(), "A leftover session is deleted before the new one");
        k::XSessionDelete(session->handle, nullptr);
        handle_close_deferred(session->handle);
      }
      session_record_init(session);
      session->stats = stats;
      for (int32_t c : candidates) {
        // The range check comes first because the candidate is used as a slot index. Skipped
        // candidates leave no gap: with candidates 2, 0 and 1 and pad 0 signed out, the members
        // are 2 and 1.
        if (c < 0 || c > 3 || user_slot_get(c)->signin_state == 0) continue;
        session->members[session->user_count++].user = c;
      }
      if (session->user_count == 0) return false;
      // Mode and multiplayer flag are copied before the hand-over, so the worker step does not
      // read game_state.
      mode = game_state.game_mode;
      multiplayer = game_state.multiplayer != 0;
      ++step;
      return task_run_on_worker(this);
    }
    case 1: {  // worker
      // Every user gets the general presence first, and the loop below then replaces it for the
      // members; in the other order the members would lose theirs.
      for (uint32_t u = 0; u < k::kMaxUsers; ++u) {
        k::XUserSetContext(u, kContextTitle, multiplayer ? 1 : 0);
        k::XUserSetContext(u, kContextPresence, session_presence_all(mode));
      }
      for (int32_t i = 0; i < session->user_count; ++i) {
        SessionMember& m = session->members[i];
        const auto user = static_cast<uint32_t>(m.user);
        join_users[i] = user;
        join_private[i] = 1;
        k::XUserSetContext(user, kContextGameType, kGameTypeValue);
        k::XUserSetContext(user, kContextGameMode, kGameModeValue);
        k::XUserSetContext(user, kContextPresence, session_presence_member(mode));
        k::XUserGetXUID(user, &m.xuid);
      }
      // Member 0 creates the session. There are no public slots and one private slot for each
      // member, which matches the private flag set for each join above. Nonce, session info and
      // overlapped belong to the task and the handle to the record, as the call is still pending
      // when this step returns.
      const uint32_t answer = k::XSessionCreate(
          stats ? kSessionStatsFlags : 0, static_cast<uint32_t>(session->members[0].user), 0,
          static_cast<uint32_t>(session->user_count), &nonce, &session_info, &overlapped,
          &session->handle);
      if (answer != k::kErrorIoPending) return false;
      ++step;
      return true;
    }
    case 2:
      ++step;
      return task_run_on_worker(this);
    case 3:  // worker
      // If this or the start is refused, the record keeps its handle with started still false. The
      // end task, or the next start, then deletes that session.
      if (k::XSessionJoinLocal(session->handle, static_cast<uint32_t>(session->user_count),
                               join_users, join_private, &overlapped) != k::kErrorIoPending) {
        return false;
      }
      ++step;
      return true;
    case 4:
      if (k::XSessionStart(session->handle, 0, &overlapped) != k::kErrorIoPending) return false;
      ++step;
      return true;
    case 5:
      // Set only after the start call has completed; until then a score write ends without posting
      // and the end task skips XSessionEnd.
      session->started = true;
      TITLE_LOG_DEBUG(OnlineLog(), "Session started: %d member(s), stats %d",
                      session->user_count, session->stats ? 1 : 0);
      return false;
    default:
      return false;
  }
}

// ---- end ----

SessionEndTask::SessionEndTask(SessionRecord* record)
    : OnlineTask(kSessionEndTaskName), session(record) {}

// The even steps only hand over to the worker: 0 leads to the end call in 1, and 2 to the delete
// in 3. A session that never started skips the end call but is still deleted.
bool SessionEndTask::Step() {
  switch (step) {
    case 0:
    case 2:
      ++step;
      return task_run_on_worker(this);
    case 1:  // worker
      set_presence_cleared();
      if (session->started &&
          k::XSessionEnd(session->handle, &overlapped) != k::kErrorIoPending) {
        // A refused end still deletes the session below, or it would stay on the service.
        TITLE_LOG_INFO(OnlineLog(), "Session end refused; the session is deleted all the same");
      }
      continue_on_error = true;  // a failed end still deletes the session
      ++step;
      return true;
    case 3:  // worker
      // Without a handle there is nothing to delete, and the step simply moves on to the default
      // case, which ends the task.
      if (session->handle != k::kInvalidHandleValue &&
          k::XSessionDelete(session->handle, &overlapped) != k::kErrorIoPending) {
        return false;
      }
      ++step;
      return true;
    default:
      return false;
  }
}

// The handle is closed here and not in step 3, so that it also goes when the delete was refused.
// It must be passed on before the reset, which overwrites it.
void SessionEndTask::Finish() {
  if (session->handle != k::kInvalidHandleValue) handle_close_deferred(session->handle);
  session_record_init(session);
}

// ---- score ----

ScoreWriteTask::ScoreWriteTask(SessionRecord* record, int32_t board_id, int64_t score)
    : OnlineTask(kScoreWriteTaskName), session(record), property{}, view{} {
  property.dwPropertyId = k::kPropertyRating;
  property.value.type = k::kUserDataTypeInt64;
  property.value.i64Data = score;
  view.dwViewId = static_cast<uint32_t>(board_id);
  view.dwNumProperties = 1;
  // The view points at the task's own property, so the task must stay at its address while the
  // write is pending.
  view.pProperties = &property;
}

// Gives the slot whose cached best may be used, or null when member 0 is no longer signed in
// online under the XUID the session recorded, or when the mode has no score slot. The index is
// written in either case, so callers must test the pointer before using it.
UserSlot* ScoreWriteTask::own_slot(int32_t* slot_index) const {
  // A board's id is its mode's number.
  *slot_index = mode_to_slot_2(game_mode_from_number(static_cast<int32_t>(view.dwViewId)));
  UserSlot* slot = user_slot_get(session->members[0].user);
  const bool same = slot->signin_state == kSignedInOnline && slot->xuid == session->members[0].xuid;
  return same && *slot_index != -1 ? slot : nullptr;
}

bool ScoreWriteTask::Step() {
  const int64_t score = property.value.i64Data;
  int32_t s = -1;
  switch (step) {
    case 0: {
      // Only a session with exactly one member posts. This is judged when the task runs, not when
      // the score was queued.
      if (!session->started || !session->stats || session->user_count != 1) return false;
      // An equal score is not sent: with a best of 5000, 5000 ends here and 5001 is written. With
      // no usable slot there is nothing to compare, and the score is written.
      if (const UserSlot* slot = own_slot(&s); slot != nullptr && slot->best_online_score[s] >= score) {
        return false;
      }
      const uint32_t answer = k::XSessionWriteStats(session->handle, session->members[0].xuid, 1,
                                                    &view, &overlapped);
      return task_await_call(this, answer);
    }
    case 1:
      // The slot is looked up again because the profile may have changed during the write; the
      // best then stays untouched.
      if (UserSlot* slot = own_slot(&s)) slot->best_online_score[s] = score;
      return false;
    default:
      return false;
  }
}

void ScoreWriteTask::Error(uint32_t code) {
  TITLE_LOG_DEBUG(OnlineLog(), "Score write failed (%08X)", code);
}

// ---- entry points ----

void online_start_session(int32_t owner_pad, int32_t online) {
  int32_t candidates[kSessionMembers] = {-1, -1, -1, -1};
  int32_t n = 0;
  // Keeps the first of any duplicates and ignores negative pads. With owner 1 and controllers on
  // pads 0, 1 and 2, the list becomes 1, 0, 2, -1.
  auto add = [&](int32_t c) {
    if (c < 0 || n >= kSessionMembers) return;
    for (int32_t i = 0; i < n; ++i) {
      if (candidates[i] == c) return;
    }
    candidates[n++] = c;
  };
  // The owner goes in first, so when signed in it becomes member 0, which creates the session and
  // whose XUID the score is written for.
  add(owner_pad);
  for (int32_t i = 0; i < game_state.controller_count && i < kMaxControllers; ++i) {
    add(game_state.controller_table[i].pad);
  }
  // The online flag decides only whether the session carries stats; a session is queued for 0 as
  // well, but scores are then not written to it.
  task_queue_submit(new (std::nothrow) SessionTask(&session_record, candidates, online != 0));
}

void online_end_session(int32_t /*user*/) {
  task_queue_submit(new (std::nothrow) SessionEndTask(&session_record));
}

void online_post_score(int32_t /*user*/, int64_t score) {
  const int32_t board_id = mode_board_id(game_state.game_mode);
  // A mode without a board also leaves the friends' board cache below untouched.
  if (board_id < 0) return;
  task_queue_submit(new (std::nothrow) ScoreWriteTask(&session_record, board_id, score));
  // The cache takes the score just posted: the local high-score table is shared by every
  // profile of the machine, so its best may be another player's.
  friends_board_add_own_score(&friends_board, session_link().owner(),
                              mode_to_board_index(game_state.game_mode), score);
}

}  // namespace title
