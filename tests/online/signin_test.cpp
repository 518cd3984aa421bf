// The sign-in poll: when a slot is kept, when it is rebuilt, and what a rebuild does to the
// user's settings, game and menu; the system-screen notification.
#include <gtest/gtest.h>

#include "online/settings_record.h"
#include "online/user_slots.h"
#include "tests/online/title_fixture.h"

namespace signin_test {

using prismora::test::neighbours;
using prismora::test::TitleOnlineFixture;

TEST(Signin, FirstPollFillsTheSignedInSlotAndLoadsItsSettings) {
  TitleOnlineFixture f;
  const title::UserSlot* slot = title::user_slot_get(0);
  EXPECT_NE(slot->xuid, 0u);
  // A profile signed in to Live has state 2; a local one has state 1, as the last test here shows.
  EXPECT_EQ(slot->signin_state, 2);
  EXPECT_STREQ(slot->name, "Tester");
  // Counted before the queue is run, while both tasks are still waiting.
  EXPECT_EQ(f.QueuedOnB(), 2u) << "the settings read and the achievement listing";
  EXPECT_STREQ(title::user_slot_get(1)->name, "Player 2") << "an empty slot shows its default name";
  // An index past the end gives slot 0, unlike settings_for_user, which takes 7 to the last
  // record.
  EXPECT_EQ(title::user_slot_get(7), title::user_slot_get(0));
}

// User 0 with the first poll's reads done and a settings change a reset would undo, the
// neighbours' calls counted afresh: the user's XUID.
uint64_t SettledWithAChange(TitleOnlineFixture& f) {
  // The first settings read has to land before the change is made, or it could overwrite the 0x3F.
  f.SettleQueueB();
  title::settings_for_user(0)->unlocked_slots = 0x3F;
  // Cleared last, so that calls made while settling are not counted. It also clears the inputs, so
  // a test sets in_game, owner and current_user after this helper.
  neighbours = prismora::test::NeighbourCalls{};
  return title::user_slot_get(0)->xuid;
}

TEST(Signin, SignOutIsDebouncedFor119Polls) {
  struct Case {
    const char* what;
    int polls_signed_out;
    bool sign_back_in;
    uint8_t in_game;
    bool rebuilt;
  };
  const Case cases[] = {
      {"119 polls without an XUID keep the slot", 119, false, 0, false},
      {"the 120th rebuilds it; outside a game the start page opens", 120, false, 0, true},
      {"the 120th rebuilds it; the owner's game ends as signed out", 120, false, 1, true},
      {"back within 119 polls: nothing changes", 119, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TitleOnlineFixture f;
    const uint64_t xuid = SettledWithAChange(f);
    neighbours.in_game = c.in_game;
    neighbours.owner = 0;
    neighbours.current_user = 0;
    f.service.service->SignOut(0);
    // Each poll without an XUID counts one: after 119 the slot still stands, and the 120th
    // rebuilds it.
    for (int i = 0; i < c.polls_signed_out; ++i) title::platform_poll_signin();
    if (c.sign_back_in) {
      f.service.service->SignIn(0, xuid);
      title::platform_poll_signin();
      // One poll that finds the XUID again puts the count back to 0, so only polls in a row add up
      // to a sign-out.
      EXPECT_EQ(title::user_slot_get(0)->signed_out_polls, 0);
    }
    const title::UserSlot* slot = title::user_slot_get(0);
    if (c.rebuilt) {
      EXPECT_EQ(slot->xuid, 0u);
      EXPECT_STREQ(slot->name, "Player 1");
      EXPECT_EQ(title::settings_for_user(0)->unlocked_slots, title::kSettingsDefaultUnlockedSlots);
      // A rebuild for a signed-in profile queues two tasks, but here there is no XUID to load for.
      EXPECT_EQ(f.QueuedOnB(), 0u) << "a signed-out user's settings are not reloaded";
      // The two outcomes exclude each other: a running game is ended as signed out and no start
      // page opens, while outside a game only the start page opens.
      if (c.in_game) {
        EXPECT_EQ(neighbours.signed_out_ends, 1);
        EXPECT_EQ(neighbours.start_pages, 0);
      } else {
        EXPECT_EQ(neighbours.signed_out_ends, 0);
        EXPECT_EQ(neighbours.start_pages, 1);
      }
    } else {
      EXPECT_EQ(slot->xuid, xuid);
      EXPECT_EQ(title::settings_for_user(0)->unlocked_slots, 0x3Fu);
      EXPECT_EQ(neighbours.signed_out_ends, 0);
      EXPECT_EQ(neighbours.start_pages, 0);
    }
  }
}

TEST(Signin, ProfileChangesOnAPad) {
  struct Case {
    const char* what;
    const char* other_name;
    const char* fault;  // injected for the poll after the swap
    bool kept;
  };
  const Case cases[] = {
      {"same non-empty name under a new XUID keeps the slot", "Tester", nullptr, true},
      {"a different name rebuilds it", "Other", nullptr, false},
      {"failed name queries never merge two profiles", "Other", "XUserGetName=-1", false},
      {"failed name queries never merge even same-named profiles", "Tester", "XUserGetName=-1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TitleOnlineFixture f;
    f.SettleQueueB();
    // This and the award count below are markers: a rebuild puts them back to 2 and 0, and a kept
    // slot still has 0x3F and 5.
    title::settings_for_user(0)->unlocked_slots = 0x3F;
    title::user_slot_get(0)->awarded_achievements = 5;
    // The new profile has its own XUID even when its name is "Tester" too, so the first row tests
    // the name alone.
    const uint64_t other = f.service.service->CreateProfile(c.other_name, true);
    ASSERT_TRUE(f.service.service->SignIn(0, other));
    // Set after the swap, so that the poll below is the one that meets it.
    if (c.fault != nullptr) f.service.service->SetFaults({c.fault});
    title::platform_poll_signin();
    const title::UserSlot* slot = title::user_slot_get(0);
    // The slot takes the new XUID in every row; being kept means that the user's data stay, not
    // the old identity.
    EXPECT_EQ(slot->xuid, other);
    EXPECT_EQ(slot->awarded_achievements, c.kept ? 5u : 0u);
    EXPECT_EQ(title::settings_for_user(0)->unlocked_slots, c.kept ? 0x3Fu : 2u);
    EXPECT_EQ(f.QueuedOnB(), c.kept ? 0u : 2u) << "the settings read and the achievement listing";
    if (c.fault != nullptr) {
      // The slot falls back to its default name. That name says nothing about who signed in, so it
      // must not count as a match.
      EXPECT_STREQ(slot->name, "Player 1") << "default name with number";
    }
  }
}

TEST(Signin, ARenamedProfileTakesItsNewNameAndKeepsEverythingElse) {
  struct Case {
    const char* what;
    const char* fault;  // injected for the poll after the rename
    const char* name;
  };
  const Case cases[] = {
      {"the next poll shows the new name", nullptr, "Jo"},
      {"a failed name query keeps the name the slot has", "XUserGetName=-1", "Tester"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TitleOnlineFixture f;
    const uint64_t xuid = SettledWithAChange(f);
    title::user_slot_get(0)->awarded_achievements = 5;
    neighbours.owner = 0;
    neighbours.current_user = 0;
    // The XUID stays the same, which sets this apart from a profile swap: a new name alone must
    // not rebuild the slot.
    ASSERT_TRUE(f.service.service->RenameProfile(xuid, "Jo"));
    if (c.fault != nullptr) f.service.service->SetFaults({c.fault});
    title::platform_poll_signin();
    const title::UserSlot* slot = title::user_slot_get(0);
    EXPECT_STREQ(slot->name, c.name);
    // Both name fields must move together, or both stay when the query fails. With the XUID
    // unchanged the old name still belongs to this user, so no default name is needed.
    EXPECT_STREQ(slot->platform_name, c.name);
    EXPECT_EQ(slot->xuid, xuid);
    EXPECT_EQ(slot->signin_state, 2);
    EXPECT_EQ(slot->awarded_achievements, 5u);
    EXPECT_EQ(title::settings_for_user(0)->unlocked_slots, 0x3Fu);
    // A rebuild would have queued two reads here, and they could have replaced the user's unsaved
    // change.
    EXPECT_EQ(f.QueuedOnB(), 0u) << "nothing reloaded";
    EXPECT_EQ(neighbours.start_pages, 0) << "the player stays on their page";
    EXPECT_EQ(neighbours.signed_out_ends, 0);
  }
}

TEST(Signin, SystemScreenNotificationSetsThenClearsTheFlagOnePerFrame) {
  TitleOnlineFixture f;
  f.service.service->RaiseNotification(9, 1);
  f.service.service->RaiseNotification(5, 1);  // another kind: taken, no effect
  f.service.service->RaiseNotification(9, 0);
  // Each pump takes one notification. The first sets the flag, the second takes the other kind and
  // leaves it at 1, the third clears it, and the fourth finds the queue empty and changes nothing.
  const uint8_t expected[] = {1, 1, 0, 0};
  for (uint8_t shown : expected) {
    title::platform_pump_notifications();
    EXPECT_EQ(title::platform_is_system_ui_shown(), shown);
  }
}

TEST(Signin, LocalProfileIsNotOnLive) {
  TitleOnlineFixture f;
  const uint64_t local = f.service.service->CreateProfile("Local", false);
  f.service.service->SignIn(1, local);
  title::platform_poll_signin();
  // Being signed in is not enough to be on Live: state 1 makes the check below false, while user 0
  // with state 2 passes it.
  EXPECT_EQ(title::user_slot_get(1)->signin_state, 1);
  neighbours.current_user = 1;
  EXPECT_FALSE(title::user_current_on_live());
  neighbours.current_user = 0;
  EXPECT_TRUE(title::user_current_on_live());
  // No current user. User 0 is on Live, so a false result also shows that -1 is not taken as user
  // 0.
  neighbours.current_user = -1;
  EXPECT_FALSE(title::user_current_on_live());
}

}  // namespace signin_test
