// Achievement awards and the listing of what a profile holds: which entries a write sends, what
// the slot learns, and the failure the popup dialog offers to retry.
#include <gtest/gtest.h>

#include <vector>

#include "online/achievement_awards.h"
#include "online/achievement_tasks.h"
#include "online/profile_tasks.h"
#include "online/user_slots.h"
#include "tests/online/board_fixture.h"

namespace achievement_tasks_test {

using prismora::test::BoardFixture;

// Steps the task by hand instead of queueing it, so its entries can be read between the first step
// and the end of the write. Each case gets a fresh fixture, so no award carries over.
TEST(AchievementTasks, AWriteSendsTheRequestedBitsNotYetHeldInTableOrder) {
  struct Case {
    const char* what;
    uint32_t held;
    uint32_t requested;
    std::vector<uint32_t> ids;
  };
  // The first row spells out the table: bit 0 is id 5, bit 4 is id 1. So held 0x001 with requested
  // 0x011 leaves 0x010, which is id 1. 0x1000 is bit 12, one past the last achievement.
  const Case cases[] = {
      {"all twelve", 0, 0xFFF, {5, 7, 11, 12, 1, 3, 6, 2, 4, 8, 9, 10}},
      {"one bit", 0, 0x010, {1}},
      {"a held bit is left out", 0x001, 0x011, {1}},
      {"only held bits: nothing", 0x0F0, 0x030, {}},
      {"bits above the twelve add nothing", 0, 0x1000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    title::user_slot_get(0)->awarded_achievements = c.held;
    title::AchievementWriteTask task(0, c.requested);
    const bool busy = task.Step();
    EXPECT_EQ(busy, !c.ids.empty()) << "with no entry the task ends at once";
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < task.count; ++i) ids.push_back(task.entries[i].dwAchievementId);
    EXPECT_EQ(ids, c.ids);
    // The task and its overlapped are locals, so a write that has started must finish before they
    // go out of scope.
    if (busy) f.service.PresentUntilDone(task.overlapped);
  }
}

TEST(AchievementTasks, AnAwardReachesTheProfileAndTheSlot) {
  BoardFixture f;
  // 0x011 is bits 0 and 4, ids 5 and 1. The slot keeps the mask while the profile keeps the ids,
  // so both are checked.
  title::online_award_achievement(0, 0x011);
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(title::user_slot_get(0)->awarded_achievements, 0x011u);
  const auto held = f.service.service->scores().Achievements(f.Xuid(0));
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(held.count(5), 1u);
  EXPECT_EQ(held.count(1), 1u);
  EXPECT_EQ(title::award_failed, 0);
}

TEST(AchievementTasks, NothingIsQueuedInAMultiplayerGameOrForNoBits) {
  BoardFixture f;
  title::game_state.multiplayer = 1;
  title::online_award_achievement(0, 0x1);
  EXPECT_TRUE(title::online_queue_b_idle());
  // Cleared again so that the second call can be refused only for its empty mask.
  title::game_state.multiplayer = 0;
  title::online_award_achievement(0, 0);
  EXPECT_TRUE(title::online_queue_b_idle());
}

TEST(AchievementTasks, AnyFailedWriteIsOfferedForARetryAndTheNextWriteClearsIt) {
  struct Case {
    const char* what;
    const char* fault;
  };
  // Each fault is used up by one write, which is why the retry succeeds although the faults are
  // never reset.
  const Case cases[] = {
      {"the store failed after the call", "XUserWriteAchievements=-2147467259*1"},
      {"the call was refused at once", "XUserWriteAchievements=1627*1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f;
    f.service.service->SetFaults({c.fault});
    title::online_award_achievement(0, 0x004);
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(title::award_failed, 1);
    EXPECT_EQ(title::award_failed_user, 0);
    EXPECT_EQ(title::award_failed_bits, 0x004u);
    EXPECT_EQ(title::user_slot_get(0)->awarded_achievements, 0u) << "not recorded";
    // The retry uses nothing but the saved user and bits, so these must be enough to repeat the
    // award.
    title::online_award_achievement(title::award_failed_user, title::award_failed_bits);
    // Checked before any frame runs: the call itself clears the failure, not the end of the new
    // write.
    EXPECT_EQ(title::award_failed, 0) << "a new write clears the failure";
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(title::award_failed, 0);
    EXPECT_EQ(title::user_slot_get(0)->awarded_achievements, 0x004u);
  }
}

TEST(AchievementTasks, ASettingsLoadListsWhatTheProfileHolds) {
  BoardFixture f;
  f.service.service->scores().AddAchievements(f.Xuid(0), {1, 5}, 1, nullptr);
  // The ids went straight into the store, so with the mask at zero only the listing can set bits:
  // id 1 gives 0x010 and id 5 gives 0x001.
  title::user_slot_get(0)->awarded_achievements = 0;
  title::settings_load_for_user(0);
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(title::user_slot_get(0)->awarded_achievements, 0x010u | 0x001u);
  EXPECT_EQ(f.HandlesLeft(), 0u) << "the enumerator is closed";
}

TEST(AchievementTasks, AnAwardOrListingForAProfileThatLeftTheSlotIsDropped) {
  BoardFixture f;
  // Id 2 is bit 7 and the award below is bit 6, so whichever late result reached the slot would
  // show as a nonzero mask.
  f.service.service->scores().AddAchievements(f.Xuid(0), {2}, 1, nullptr);
  title::online_award_achievement(0, 0x040);
  title::settings_load_for_user(0);
  // Another profile takes the slot before the results land.
  title::user_slot_get(0)->xuid = 0x1234;
  title::user_slot_get(0)->awarded_achievements = 0;
  f.SettleQueueBWithoutPolls();
  EXPECT_EQ(title::user_slot_get(0)->awarded_achievements, 0u);
}

TEST(AchievementTasks, BitsAndIdsMapBothWays) {
  for (int32_t i = 0; i < title::kAchievementCount; ++i) {
    EXPECT_EQ(title::achievement_bit_of_id(title::kAchievementIds[i]), 1u << i);
  }
  // The table holds ids 1 to 12. The ids just outside must give no bit at all, or an unknown id
  // would count as an award.
  EXPECT_EQ(title::achievement_bit_of_id(0), 0u);
  EXPECT_EQ(title::achievement_bit_of_id(13), 0u);
}

}  // namespace achievement_tasks_test
