// A game's platform session and its score: who joins, when a score is written, the best known
// score, and an end that always deletes and closes the session.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "objects/game_state.h"
#include "online/mode_slots.h"
#include "online/session_tasks.h"
#include "online/user_slots.h"
#include "tests/online/board_fixture.h"

namespace session_tasks_test {

using prismora::test::BoardFixture;
using prismora::test::neighbours;

// One game: the start, the score posted at its end, the end.
void PlayGame(BoardFixture& f, int32_t owner, bool stats, int64_t score) {
  // The three calls follow each other without a wait, so the score and the end have to queue
  // behind the start. The assertion on Settle only leaves this helper; the calling test goes on.
  title::online_start_session(owner, stats ? 1 : 0);
  title::online_post_score(owner, score);
  title::online_end_session(owner);
  ASSERT_TRUE(f.Settle());
}

// Asks the service's own board, not the best score the title remembers. A player without a row
// reads as 0, so the tests post nonzero scores.
int64_t Stored(BoardFixture& f, int32_t pad, uint32_t board = 0) {
  return f.service.service->scores().RowOf(board, f.Xuid(pad)).rating;
}

TEST(SessionTasks, WhoJoinsAndWhetherTheScoreIsWritten) {
  struct Case {
    const char* what;
    bool second_player;   // a second profile signed in on pad 1 plays too
    bool owner_online;    // the owner's profile plays online
    bool stats;           // as the game start asks
    int32_t members;
    bool written;
  };
  const Case cases[] = {
      {"one online player with statistics: the score is written", false, true, true, 1, true},
      {"two local players: two private slots, no score", true, true, true, 2, false},
      {"an owner signed in locally: no statistics, no score", false, false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    // The new offline profile takes pad 0 from the one the fixture signed in.
    if (!c.owner_online) {
      const uint64_t local = f.service.service->CreateProfile("Local", false);
      f.service.service->SignIn(0, local);
    }
    if (c.second_player) {
      // The second player needs both halves: a sign-in with the service and an entry in the
      // title's controller table.
      f.service.service->SignIn(1, f.service.service->CreateProfile("Second", true));
      title::game_state.controller_count = 2;
      title::game_state.controller_table[0] = {0, 0};
      title::game_state.controller_table[1] = {1, 1};
    }
    // The title keeps its own user slots, so the sign-ins just made have to be polled before a
    // session can use them.
    title::platform_poll_signin();
    ASSERT_TRUE(f.Settle());
    title::online_start_session(0, c.stats ? 1 : 0);
    // The start runs in the background. The record is checked between this wait and the end,
    // because the end resets it.
    ASSERT_TRUE(f.Settle());
    EXPECT_TRUE(title::session_record.started);
    EXPECT_EQ(title::session_record.stats, c.stats);
    EXPECT_EQ(title::session_record.user_count, c.members);
    EXPECT_EQ(title::session_record.members[0].xuid, f.Xuid(0));
    title::online_post_score(0, 1234);
    title::online_end_session(0);
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(Stored(f, 0), c.written ? 1234 : 0);
    EXPECT_EQ(title::session_record.handle, zev::kernel::kInvalidHandleValue) << "reset by the end";
    EXPECT_EQ(f.HandlesLeft(), 0u) << "the session's handle is closed";
  }
}

TEST(SessionTasks, AScoreNotAboveTheBestKnownIsNotSent) {
  BoardFixture f;
  PlayGame(f, 0, true, 500);
  EXPECT_EQ(title::user_slot_get(0)->best_online_score[title::mode_to_slot_2(title::kGameModeTimed)], 500);
  // The next write call fails once: only a score that is sent meets the fault.
  f.service.service->SetFaults({"XSessionWriteStats=1627*1"});
  PlayGame(f, 0, true, 300);  // not above 500: no call, the fault waits
  PlayGame(f, 0, true, 800);  // sent: meets the fault, nothing written
  EXPECT_EQ(Stored(f, 0), 500);
  // The best known score rises only after a successful write. Had the failed 800 been remembered,
  // a later 800 would be held back although the board still shows 500.
  EXPECT_EQ(title::user_slot_get(0)->best_online_score[title::mode_to_slot_2(title::kGameModeTimed)], 500);
  PlayGame(f, 0, true, 900);
  EXPECT_EQ(Stored(f, 0), 900);
  EXPECT_EQ(title::user_slot_get(0)->best_online_score[title::mode_to_slot_2(title::kGameModeTimed)], 900);
}

TEST(SessionTasks, TheScoreGoesToTheBoardOfTheGameMode) {
  struct Case {
    int32_t mode;
    int32_t board_id;  // -1: no board
  };
  // Modes 6 and 7 have no board. Their -1 matches none of the six boards, so every one of them
  // must still read 0.
  const Case cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, -1}, {7, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BoardFixture f;
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    PlayGame(f, 0, true, 77);
    for (uint32_t b = 0; b < 6; ++b) {
      // Widening b to a signed type keeps the comparison with -1 correct; as uint32_t, -1 would
      // turn into 4294967295.
      EXPECT_EQ(Stored(f, 0, b), int64_t(b) == c.board_id ? 77 : 0) << "board " << b;
    }
  }
}

TEST(SessionTasks, AnEndAlwaysDeletesAndClosesTheSession) {
  struct Case {
    const char* what;
    std::vector<std::string> faults;
    bool started;
  };
  // The rules carry no count, so they hold for every call of that name. The positive XSessionEnd
  // value refuses the call at once, while the negative one lets it start and then fail.
  const Case cases[] = {
      {"a session that never started skips the end call", {"XSessionStart=1627"}, false},
      {"a refused end still deletes", {"XSessionEnd=1627"}, true},
      {"a failed end still deletes", {"XSessionEnd=-2147467259"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    f.service.service->SetFaults(c.faults);
    title::online_start_session(0, 1);
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(title::session_record.started, c.started);
    // A failed start still leaves an open handle, which is why the end has work to do even when
    // started is false.
    EXPECT_NE(title::session_record.handle, zev::kernel::kInvalidHandleValue);
    title::online_end_session(0);
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(title::session_record.handle, zev::kernel::kInvalidHandleValue);
    EXPECT_EQ(title::session_record.user_count, 0);
    EXPECT_EQ(f.HandlesLeft(), 0u) << "deleted and closed on the closer thread";
  }
}

TEST(SessionTasks, ALeftoverSessionIsDeletedBeforeTheNextStarts) {
  BoardFixture f;
  title::online_start_session(0, 1);
  ASSERT_TRUE(f.Settle());
  // Saved now because the record has room for one handle, and the second start overwrites it.
  const zev::kernel::Handle first = title::session_record.handle;
  title::online_start_session(0, 1);  // the first game's end never came
  ASSERT_TRUE(f.Settle());
  EXPECT_NE(title::session_record.handle, first);
  EXPECT_TRUE(title::session_record.started);
  // The old session is closed on another thread that Settle does not cover, so this polls up to
  // 1000 times with a pause of at least 1 ms. If the count never reaches 1, the expectation below
  // reports it.
  for (int i = 0; i < 1000 && f.service.service->OpenServiceHandles() != 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(f.service.service->OpenServiceHandles(), 1u) << "only the new session is open";
}

TEST(SessionTasks, NobodySignedInMakesNoSession) {
  BoardFixture f;
  f.service.service->SignOut(0);
  // The title learns of the sign-out by polling, so the loop makes kSignedOutPollLimit polls
  // before the slot is expected to be empty. Starting earlier could still find the old user.
  for (int i = 0; i < title::kSignedOutPollLimit; ++i) title::platform_poll_signin();
  ASSERT_EQ(title::user_slot_get(0)->signin_state, 0);
  title::online_start_session(0, 1);
  ASSERT_TRUE(f.Settle());
  EXPECT_FALSE(title::session_record.started);
  EXPECT_EQ(title::session_record.handle, zev::kernel::kInvalidHandleValue);
}

TEST(SessionTasks, PresenceValuesByMode) {
  // Both tables are indexed by mode number. Each member value is the one above it minus 6, as in
  // 11 and 5 for mode 2, and modes 6 and 7 share the values of mode 0.
  const uint32_t all[] = {7, 8, 11, 12, 10, 9, 7, 7};
  const uint32_t member[] = {1, 2, 5, 6, 4, 3, 1, 1};
  for (int32_t number = 0; number < 8; ++number) {
    const title::GameMode mode = title::game_mode_from_number(number);
    EXPECT_EQ(title::session_presence_all(mode), all[number]) << number;
    EXPECT_EQ(title::session_presence_member(mode), member[number]) << number;
  }
}

}  // namespace session_tasks_test
