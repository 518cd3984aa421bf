// The local service's sessions, leaderboard reads, achievements, friends and enumerators as the
// title calls them: the order a session must follow, the size query of a stats read, one row per
// asked player, and enumerators that give their records once.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "runtime/kernel/threads.h"
#include "runtime/online/achievement_manager.h"
#include "runtime/online/achievements.h"
#include "runtime/online/enumerate.h"
#include "runtime/online/friends.h"
#include "runtime/online/sessions.h"
#include "runtime/online/stats.h"
#include "tests/online/online_fixture.h"

namespace score_service_test {

namespace k = zev::kernel;
using prismora::test::ServiceFixture;

// Calls the local service through the entry points the title uses and checks the statuses, records
// and stored scores that come back. The small wrappers each start one asynchronous call and pass
// its answer to Finish, which presents until the record completes, so the tests read as plain
// sequences of calls. A Session carries the handle that Create fills in and the later calls need.
// Its order is create, join, start, write, end, delete, and then closing the handle. Scores and
// achievements are also read from the store directly, to tell an accepted call from one that
// changed something.
struct Session {
  k::Handle handle = k::kInvalidHandleValue;
  uint64_t nonce = 0;
  k::XSESSION_INFO info;
};

// Runs an asynchronous call to its end; its final status.
uint32_t Finish(ServiceFixture& f, uint32_t answer, k::XOVERLAPPED& ov) {
  // Any answer but pending is already final, and the record is not consulted; refused calls come
  // back this way.
  if (answer != k::kErrorIoPending) return answer;
  // Gives up after 100 presents, so a call that never completes fails its test and does not hang
  // it.
  f.PresentUntilDone(ov);
  return k::XGetOverlappedExtendedError(&ov);
}

uint32_t Create(ServiceFixture& f, Session* s, uint32_t flags) {
  k::XOVERLAPPED ov;
  // The nonce and info are written when the call completes, so the Session has to outlive it. The
  // session is made with one private place and no public one.
  return Finish(f, k::XSessionCreate(flags, 0, 0, 1, &s->nonce, &s->info, &ov, &s->handle), ov);
}

uint32_t Join(ServiceFixture& f, const Session& s) {
  k::XOVERLAPPED ov;
  const uint32_t users[1] = {0};
  // Asks for the private place, the only kind Create sets up.
  const int32_t privates[1] = {1};
  return Finish(f, k::XSessionJoinLocal(s.handle, 1, users, privates, &ov), ov);
}

uint32_t Start(ServiceFixture& f, const Session& s) {
  k::XOVERLAPPED ov;
  return Finish(f, k::XSessionStart(s.handle, 0, &ov), ov);
}

uint32_t End(ServiceFixture& f, const Session& s) {
  k::XOVERLAPPED ov;
  return Finish(f, k::XSessionEnd(s.handle, &ov), ov);
}

uint32_t Delete(ServiceFixture& f, const Session& s) {
  k::XOVERLAPPED ov;
  return Finish(f, k::XSessionDelete(s.handle, &ov), ov);
}

uint32_t Write(ServiceFixture& f, const Session& s, uint64_t xuid, uint32_t board, int64_t score) {
  // The property, the view and the record are locals that the pending call may still use, so the
  // wrapper finishes the call before it returns.
  k::XUSER_PROPERTY property;
  property.dwPropertyId = k::kPropertyRating;
  property.value.type = k::kUserDataTypeInt64;
  property.value.i64Data = score;
  k::XSESSION_VIEW_PROPERTIES view{board, 1, &property};
  k::XOVERLAPPED ov;
  return Finish(f, k::XSessionWriteStats(s.handle, xuid, 1, &view, &ov), ov);
}

uint64_t Pad0(ServiceFixture&) {
  // Stays 0 if nobody holds pad 0, since the call's status is not looked at.
  uint64_t xuid = 0;
  k::XUserGetXUID(0, &xuid);
  return xuid;
}

TEST(ScoreService, ASessionFollowsCreateJoinStartEndDelete) {
  ServiceFixture f;
  const uint64_t me = Pad0(f);
  Session s;
  // These flags let the session write stats, unlike the 0 used for the plain session in the next
  // test.
  ASSERT_EQ(Create(f, &s, 0x706), 0u);
  EXPECT_NE(s.handle, k::kInvalidHandleValue);
  EXPECT_NE(s.nonce, 0u) << "filled when the creation completes";
  // A call made out of order is refused without harming the session: the join and start that
  // follow still succeed.
  EXPECT_EQ(Write(f, s, me, 0, 10), k::kErrorFunctionFailed) << "not started yet";
  EXPECT_EQ(End(f, s), k::kErrorFunctionFailed) << "not started yet";
  ASSERT_EQ(Join(f, s), 0u);
  ASSERT_EQ(Start(f, s), 0u);
  EXPECT_EQ(Start(f, s), k::kErrorFunctionFailed) << "started twice";
  // The session is running here, so only the unknown player can be the reason for the refusal.
  EXPECT_EQ(Write(f, s, 0x1234, 0, 10), k::kErrorFunctionFailed) << "not a member";
  EXPECT_EQ(Write(f, s, me, 0, 10), 0u);
  EXPECT_EQ(f.service->scores().RowOf(0, me).rating, 10);
  ASSERT_EQ(End(f, s), 0u);
  EXPECT_EQ(Write(f, s, me, 0, 20), k::kErrorFunctionFailed) << "ended";
  ASSERT_EQ(Delete(f, s), 0u);
  EXPECT_EQ(Delete(f, s), k::kErrorFunctionFailed) << "deleted twice";
  // Deleting the session does not give back its handle; the close still finds it and is a step of
  // its own.
  EXPECT_EQ(k::CloseHandle(s.handle), 1) << "the kernel's close reaches the service's handle";
  EXPECT_EQ(k::CloseHandle(s.handle), 0) << "closed once";
}

TEST(ScoreService, OnlyASessionWithTheStatsFlagWritesAndABoardKeepsTheBest) {
  ServiceFixture f;
  const uint64_t me = Pad0(f);
  Session plain;
  // This session is joined and started like the other, so the missing flag alone explains the
  // refused write.
  ASSERT_EQ(Create(f, &plain, 0), 0u);
  ASSERT_EQ(Join(f, plain), 0u);
  ASSERT_EQ(Start(f, plain), 0u);
  EXPECT_EQ(Write(f, plain, me, 3, 50), k::kErrorFunctionFailed);
  Session stats;
  ASSERT_EQ(Create(f, &stats, 0x706), 0u);
  ASSERT_EQ(Join(f, stats), 0u);
  ASSERT_EQ(Start(f, stats), 0u);
  EXPECT_EQ(Write(f, stats, me, 3, 50), 0u);
  // The status is 0 although 40 is below the stored 50, so success does not mean that the board
  // changed; the rating has to be read back.
  EXPECT_EQ(Write(f, stats, me, 3, 40), 0u) << "a lower score is accepted and changes nothing";
  EXPECT_EQ(f.service->scores().RowOf(3, me).rating, 50);
  // Restarting destroys the service and builds a new one over the same folder, so the rating read
  // next can only come from disk.
  f.Restart();
  EXPECT_EQ(f.service->scores().RowOf(3, me).rating, 50) << "the rating survives a new run";
}

TEST(ScoreService, AStatsReadAsksForItsSizeAndGivesARowPerPlayerAndBoard) {
  ServiceFixture f;
  const uint64_t me = Pad0(f);
  f.service->scores().WriteRating(4, me, "Tester", 900);
  // The second player has no entry on either board, yet is still given a row on each.
  const uint64_t xuids[2] = {me, 0x5555};
  k::XUSER_STATS_SPEC specs[2];
  specs[0].dwViewId = 4;
  specs[1].dwViewId = 5;
  uint32_t size = 0;
  // Called without a buffer, the read only reports the size it needs; the real call below has to
  // ask for the same players and boards for that size to fit.
  EXPECT_EQ(k::XUserReadStats(0, 2, xuids, 2, specs, &size, nullptr, nullptr),
            k::kErrorInsufficientBuffer);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> buffer(size);
  auto* results = reinterpret_cast<k::XUSER_STATS_READ_RESULTS*>(buffer.data());
  k::XOVERLAPPED ov;
  ASSERT_EQ(Finish(f, k::XUserReadStats(0, 2, xuids, 2, specs, &size, results, &ov), ov), 0u);
  ASSERT_EQ(results->dwNumViews, 2u);
  const k::XUSER_STATS_VIEW& four = results->pViews[0];
  EXPECT_EQ(four.dwViewId, 4u);
  // The total counts the board's entries, here 1, while dwNumRows counts the players asked for,
  // here 2.
  EXPECT_EQ(four.dwTotalViewRows, 1u);
  ASSERT_EQ(four.dwNumRows, 2u);
  EXPECT_EQ(four.pRows[0].dwRank, 1u);
  EXPECT_EQ(four.pRows[0].i64Rating, 900);
  EXPECT_STREQ(four.pRows[0].szGamertag, "Tester");
  EXPECT_EQ(four.pRows[1].dwRank, 0u) << "a player without an entry: rank 0";
  EXPECT_EQ(results->pViews[1].pRows[0].dwRank, 0u);

  struct Bad {
    const char* what;
    uint32_t xuid_count;
    uint32_t spec_count;
    uint32_t view;
  };
  const Bad bad[] = {
      {"no players", 0, 1, 0}, {"102 players", 102, 1, 0}, {"six boards in one read", 1, 6, 0},
      {"a board outside 0..5", 1, 1, 6}};
  // As long as the largest count in the cases, 102, so the count passed never runs past the array;
  // the six specs below serve the same purpose.
  std::vector<uint64_t> many(102, me);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::vector<k::XUSER_STATS_SPEC> s(6);
    for (auto& spec : s) spec.dwViewId = b.view;
    EXPECT_EQ(k::XUserReadStats(0, b.xuid_count, many.data(), b.spec_count, s.data(), &size,
                                nullptr, nullptr),
              k::kErrorInvalidParameter);
  }
}

TEST(ScoreService, EnumeratorsGiveTheirRecordsOnce) {
  ServiceFixture f;
  const uint64_t me = Pad0(f);
  // The flag makes this profile online and the next one offline; only the online one should be
  // listed as a friend.
  const uint64_t friend_xuid = f.service->CreateProfile("Friend", true);
  f.service->CreateProfile("Offline", false);
  f.service->scores().AddAchievements(me, {1, 5}, 1, nullptr);

  uint32_t size = 0;
  k::Handle e = 0;
  // The size returned covers all 12 records, and a later call must offer at least that much.
  ASSERT_EQ(k::XUserCreateAchievementEnumerator(0, 0, 0, 0, 0, 12, &size, &e), 0u);
  std::vector<uint8_t> buffer(size);
  k::XOVERLAPPED ov;
  // No count pointer is passed with a record; the number of items arrives in the record's
  // InternalHigh.
  ASSERT_EQ(Finish(f, k::XEnumerate(e, buffer.data(), size, nullptr, &ov), ov), 0u);
  ASSERT_EQ(ov.InternalHigh, 12u) << "the item count is left in the record";
  const auto* details = reinterpret_cast<const k::XACHIEVEMENT_DETAILS*>(buffer.data());
  std::vector<uint32_t> achieved;
  for (int i = 0; i < 12; ++i) {
    if ((details[i].dwFlags & k::kAchievementAchieved) != 0) achieved.push_back(details[i].dwId);
  }
  EXPECT_EQ(achieved, (std::vector<uint32_t>{1, 5}));
  // The single call above took all 12 records, so the enumerator has nothing left although its
  // handle is still open.
  EXPECT_EQ(k::XEnumerate(e, buffer.data(), size, nullptr, &ov), k::kErrorNoMoreFiles);
  // The buffer size is checked before the end of the records: one byte too few gives an invalid
  // parameter even on a spent enumerator.
  EXPECT_EQ(k::XEnumerate(e, buffer.data(), size - 1, nullptr, &ov), k::kErrorInvalidParameter);
  EXPECT_EQ(k::CloseHandle(e), 1);
  EXPECT_EQ(k::XEnumerate(e, buffer.data(), size, nullptr, &ov), k::kErrorInvalidParameter);

  ASSERT_EQ(k::XFriendsCreateEnumerator(0, 0, 100, &size, &e), 0u);
  // Resized for the new enumerator; the details pointer into the old contents must not be used
  // after this.
  buffer.assign(size, 0);
  uint32_t items = 0;
  // Without a record the call finishes before it returns and leaves the count in items.
  ASSERT_EQ(k::XEnumerate(e, buffer.data(), size, &items, nullptr), 0u) << "without a record";
  ASSERT_EQ(items, 1u) << "the other online profile; not the offline one, not the user";
  EXPECT_EQ(reinterpret_cast<const k::XONLINE_FRIEND*>(buffer.data())->xuid, friend_xuid);
  k::CloseHandle(e);

  EXPECT_EQ(k::XUserCreateStatsEnumeratorByRank(0, 1, 101, 1, nullptr, &size, &e),
            k::kErrorInvalidParameter);
  EXPECT_EQ(k::XFriendsCreateEnumerator(3, 0, 100, &size, &e), k::kErrorInvalidParameter)
      << "nobody on pad 3";
}

TEST(ScoreService, AchievementWritesCheckTheirEntries) {
  ServiceFixture f;
  const uint64_t me = Pad0(f);
  struct Case {
    const char* what;
    std::vector<k::XUSER_ACHIEVEMENT> entries;
    uint32_t answer;
  };
  // Each entry is a pad and an achievement id; the ids run from 1 to 12, so 0 and 13 are the
  // nearest bad ones.
  const Case cases[] = {
      {"two achievements", {{0, 3}, {0, 9}}, k::kErrorIoPending},
      {"an id of 13", {{0, 13}}, k::kErrorInvalidParameter},
      {"an id of 0", {{0, 0}}, k::kErrorInvalidParameter},
      {"a pad nobody holds", {{2, 3}}, k::kErrorInvalidParameter},
      {"no entries", {}, k::kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    k::XOVERLAPPED ov;
    const uint32_t answer = k::XUserWriteAchievements(static_cast<uint32_t>(c.entries.size()),
                                                      c.entries.data(), &ov);
    EXPECT_EQ(answer, c.answer);
    // Only an accepted write has a pending record to run to its end.
    if (answer == k::kErrorIoPending) {
      EXPECT_EQ(Finish(f, answer, ov), 0u);
    }
  }
  // Only 3 and 9 from the first case are held, so the refused writes stored nothing.
  EXPECT_EQ(f.service->scores().Achievements(me).size(), 2u);
}

// The shell's achievement toast listens on the service's award events: each award the store newly
// holds is announced once, with its pad; one already held, or a write that failed, says nothing.
TEST(ScoreService, EachNewAwardIsAnnouncedOnceWithItsPad) {
  auto events = std::make_shared<zev::system::AchievementManager>();
  zev::system::AchievementManager& manager = *events;
  zev::online::OnlineServiceOptions options;
  // The manager goes into the options before the fixture is built, because the service is made in
  // the fixture's constructor. The test keeps its own share so that it can register a listener.
  options.achievement_events = events;
  ServiceFixture f(options);
  std::vector<std::pair<uint32_t, uint32_t>> heard;  // pad, id
  manager.RegisterNotificationCallback([&](const zev::system::AchievementEvent& e) {
    heard.emplace_back(e.user_index, e.achievement_id);
    EXPECT_FALSE(e.name.empty()) << "the toast shows the name";
  });
  struct Case {
    const char* what;
    std::vector<k::XUSER_ACHIEVEMENT> entries;
    const char* fault;  // injected for this write; empty: none
    std::vector<std::pair<uint32_t, uint32_t>> announced;
  };
  const Case cases[] = {
      {"a new award", {{0, 3}}, "", {{0, 3}}},
      {"the same award again", {{0, 3}}, "", {}},
      {"one held and one new", {{0, 3}, {0, 9}}, "", {{0, 9}}},
      {"a write whose store work failed", {{0, 11}}, "XUserWriteAchievements=-2147467259*1", {}},
      {"the one that failed, written again", {{0, 11}}, "", {{0, 11}}},
  };
  // All cases share one service, so their order matters: 3 is held after the first, 9 after the
  // third, and 11 only after the last, because the write before it failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    if (*c.fault != '\0') {
      // The fault ends in *1 and is spent on one call, so the next case can write the same
      // achievement without clearing it.
      ASSERT_TRUE(f.service->SetFaults({c.fault}));
    }
    k::XOVERLAPPED ov;
    const uint32_t answer = k::XUserWriteAchievements(static_cast<uint32_t>(c.entries.size()),
                                                      c.entries.data(), &ov);
    // The final status is ignored because one case is meant to fail; what counts is what the
    // listener heard by then.
    Finish(f, answer, ov);
    EXPECT_EQ(heard, c.announced);
  }
}

}  // namespace score_service_test
