// The popup dialog over the real profile layer, driven by the local service's fault injection:
// which screen a pending, failed, hung or checked write leads to, and what retry, skip and back
// do with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/session.h"
#include "frontend/popup_dialog.h"
#include "online/online_task.h"
#include "online/settings_record.h"
#include "tests/frontend/profile_world.h"

namespace popup_dialog_test {

using namespace title;
using prismora::test::ProfileWorld;

struct Continuation {
  int calls = 0;
  int32_t pad = 0;
};
Continuation done;
void OnDone(SessionInput* controls, MenuItemRef /*item*/) {
  ++done.calls;
  done.pad = controls->pad_index;
}
void Backdrop() {}

constexpr int kTimeoutFrames = int(kDialogTimeout * 60.0f) + 2;

// What is on screen: a result screen's title and items, the waiting screen, or done.
struct Screen {
  int32_t title;
  std::vector<int32_t> items;
};
Screen Current() {
  Screen s{menu_state.title_string_id, {}};
  for (int32_t i = 0; i < menu_item_count(); ++i) s.items.push_back(menu_item_id_at(i));
  return s;
}

// Runs frames until the dialog leaves the waiting screen (a result screen or on_done).
void RunUntilDecided(ProfileWorld& world, int limit = 200) {
  for (int i = 0; i < limit && done.calls == 0 && menu_state.input_callback == dialog_input; ++i) {
    world.Frame();
  }
}

class PopupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    done = Continuation{};
    session_set_current_user(0);
  }
};

TEST_F(PopupDialog, PendingWritesLeadToTheirScreens) {
  struct Case {
    const char* what;
    std::vector<std::string> faults;
    bool save, award_fails, first_save_check;
    int32_t title;  // 0: on_done ran
    std::vector<int32_t> items;
  };
  const Case cases[] = {
      {"nothing pending goes straight on", {}, false, false, false, 0, {}},
      {"a save that lands goes on", {}, true, false, false, 0, {}},
      {"a failed save offers retry and skip", {"XUserWriteProfileSettings=1627"}, true, false, false,
       116, {20, 21}},
      {"a failed first save says so", {"XUserWriteProfileSettings=1627"}, false, false, true, 119,
       {20, 21}},
      {"a failed award comes before a failed save", {"XUserWriteProfileSettings=1627"}, true, true,
       false, 117, {20, 21}},
      {"a write that fails later is reported too", {"XUserWriteProfileSettings=-2147467259"}, true,
       false, false, 116, {20, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileWorld world(c.faults);
    done = Continuation{};
    session_set_current_user(0);
    if (c.award_fails) {
      award_failed = 1;
      award_failed_user = 0;
      award_failed_bits = 0x4;
      dialog_mark_award_pending();
    }
    if (c.first_save_check) {
      settings_load_for_user(0);
      world.SettleQueueB();
      ASSERT_NE(settings_uses_defaults(0), 0);
      dialog_show_save_check(OnDone, Backdrop);
    } else {
      if (c.save) {
        settings_save_for_user(0);
        dialog_mark_save_pending();
      }
      dialog_show(OnDone, Backdrop, 0);
    }
    RunUntilDecided(world);
    if (c.title == 0) {
      EXPECT_EQ(done.calls, 1);
      EXPECT_EQ(done.pad, -1);
      EXPECT_EQ(popup_dialog.save_pending, 0);
      continue;
    }
    EXPECT_EQ(done.calls, 0);
    const Screen s = Current();
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.items, c.items);
    EXPECT_EQ(menu_current_page(), 0);
    EXPECT_EQ(menu_back_handler(), OnDone);
  }
}

TEST_F(PopupDialog, ABusyQueueShowsTheWaitTitleUntilIdle) {
  ProfileWorld world({}, 20);
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 0);
  EXPECT_EQ(menu_state.title_flag, 1);
  int waited = 0;
  while (done.calls == 0 && waited < 100) {
    world.Frame();
    if (done.calls == 0) {
      EXPECT_EQ(menu_state.title_string_id, 129) << "frame " << waited;
    }
    ++waited;
  }
  EXPECT_EQ(done.calls, 1);
  EXPECT_GE(waited, 20);
  EXPECT_EQ(settings_is_stored(0), 1);
}

TEST_F(PopupDialog, NoBackdropMakesTheDialogQuick) {
  ProfileWorld world;
  dialog_show(OnDone, nullptr, 0);
  EXPECT_EQ(popup_dialog.quick, 1);
  dialog_show(OnDone, Backdrop, 0);
  EXPECT_EQ(popup_dialog.quick, 0);
}

TEST_F(PopupDialog, TheSaveCheckByRecordState) {
  struct Case {
    const char* what;
    int record;  // 0 unread, 1 stored, 2 defaulted
    int32_t title;
    std::vector<int32_t> items;
    bool save_queued;
  };
  const Case cases[] = {
      {"a stored record opens no screen", 1, 0, {}, false},
      {"a defaulted record queues the first save", 2, 0, {}, true},
      {"an unread record asks with three choices", 0, 118, {20, 21, 27}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileWorld world;
    world.SettleQueueB();  // the start-up's read of the profile
    settings_reset(0);
    done = Continuation{};
    session_set_current_user(0);
    if (c.record == 1) settings_mark_stored(0);
    if (c.record == 2) settings_mark_defaults(0);
    dialog_show_save_check(OnDone, Backdrop);
    EXPECT_EQ(done.calls, 0) << "the first step never goes on";
    EXPECT_EQ(popup_dialog.first_save, c.save_queued ? 1 : 0);
    RunUntilDecided(world);
    if (c.title == 0) {
      EXPECT_EQ(done.calls, 1);
      EXPECT_EQ(settings_is_stored(0), 1);
      continue;
    }
    EXPECT_EQ(Current().title, c.title);
    EXPECT_EQ(Current().items, c.items);
    // "Continue without saving" goes straight on.
    world.Frame(kInputDown, 0);
    world.Frame(kInputA, 0);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(settings_is_stored(0), 0);
  }
}

TEST_F(PopupDialog, RetryWritesAgainAndGoesOnOnceItLands) {
  ProfileWorld world({"XUserWriteProfileSettings=1627*1"});
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 1);
  RunUntilDecided(world);
  ASSERT_EQ(Current().title, 116);
  world.Frame(kInputA, 0);  // item 20: try again
  RunUntilDecided(world);
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(profile_write_failed, 0);
  EXPECT_EQ(settings_is_stored(0), 1);
}

TEST_F(PopupDialog, BackKeepsTheFailureForTheNextShow) {
  ProfileWorld world({"XUserWriteProfileSettings=1627"});
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 1);
  RunUntilDecided(world);
  ASSERT_EQ(Current().title, 116);
  world.Frame(kInputBack, 0);
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(popup_dialog.save_pending, 1);
  dialog_show(OnDone, Backdrop, 1);
  RunUntilDecided(world);
  EXPECT_EQ(Current().title, 116);
}

TEST_F(PopupDialog, SkippingTheAwardShowsTheSaveFailureNext) {
  ProfileWorld world({"XUserWriteProfileSettings=1627"});
  award_failed = 1;
  award_failed_user = 2;
  award_failed_bits = 0x30;
  dialog_mark_award_pending();
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 1);
  RunUntilDecided(world);
  ASSERT_EQ(Current().title, 117);
  // The failed user and bits stay with the failure even when the flags move on.
  award_failed = 0;
  award_failed_user = -1;
  award_failed_bits = 0;
  EXPECT_EQ(popup_dialog.failed_award_user, 2);
  EXPECT_EQ(popup_dialog.failed_award_bits, 0x30u);
  world.Frame(kInputDown, 0);
  world.Frame(kInputA, 0);  // item 21: skip the award
  RunUntilDecided(world);
  EXPECT_EQ(Current().title, 116);
  EXPECT_EQ(popup_dialog.award_pending, 0);
}

// Tasks queue B holds: the running one and those waiting.
int TasksInQueueB() {
  int n = task_queue_b.current != nullptr ? 1 : 0;
  for (const TaskListNode* t = task_queue_b.list.next; t != &task_queue_b.list; t = t->next) ++n;
  return n;
}

TEST_F(PopupDialog, ASlowWriteShowsTheSlowScreenNeverAFailure) {
  ProfileWorld world({"XUserWriteProfileSettings=997"});  // the write hangs
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 0);
  for (int i = 0; i < kTimeoutFrames - 10; ++i) world.Frame();
  EXPECT_EQ(menu_state.input_callback, dialog_input) << "still waiting before the time-out";
  for (int i = 0; i < 20 && menu_state.input_callback == dialog_input; ++i) world.Frame();
  EXPECT_EQ(Current().title, 148);
  EXPECT_EQ(Current().items, (std::vector<int32_t>{149, 150}));
  EXPECT_EQ(menu_back_handler(), OnDone);
  // Nothing failed, and nobody is recorded as failed.
  EXPECT_EQ(profile_write_failed, 0);
  EXPECT_EQ(popup_dialog.failed_save_user, -1);
  // Waiting on goes back to the waiting screen and queues nothing.
  world.Frame(kInputA, 0);
  EXPECT_EQ(menu_state.input_callback, dialog_input);
  EXPECT_EQ(TasksInQueueB(), 1);
  for (int i = 0; i < kTimeoutFrames && menu_state.input_callback == dialog_input; ++i) {
    world.Frame();
  }
  ASSERT_EQ(Current().title, 148);
  // Going on without waiting leaves the write pending for the next dialog to wait for.
  world.Frame(kInputDown, 0);
  world.Frame(kInputA, 0);
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(popup_dialog.save_pending, 1);
  EXPECT_EQ(TasksInQueueB(), 1);
}

TEST_F(PopupDialog, TheSlowScreenStepsOnByItselfWhenTheWriteLands) {
  // The save takes four service calls in turn (the start-up's profile work before it): with each
  // delayed a quarter of the time-out and a little more, it lands just after the time-out.
  ProfileWorld world({}, int(kDialogTimeout * 60.0f / 4.0f) + 15);
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 0);
  for (int i = 0; i < kTimeoutFrames && menu_state.input_callback == dialog_input; ++i) {
    world.Frame();
  }
  ASSERT_EQ(Current().title, 148);
  for (int i = 0; i < 600 && done.calls == 0; ++i) world.Frame();
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(popup_dialog.save_pending, 0);
  EXPECT_EQ(settings_is_stored(0), 1);
}

TEST_F(PopupDialog, RetryWaitsForAWriteStillRunningInsteadOfQueuingASecond) {
  ProfileWorld world({"XUserWriteProfileSettings=1627*1"}, 20);
  settings_save_for_user(0);
  dialog_mark_save_pending();
  dialog_show(OnDone, Backdrop, 1);
  RunUntilDecided(world);
  ASSERT_EQ(Current().title, 116);
  settings_save_for_user(0);  // another write of the same record, queued meanwhile
  ASSERT_EQ(TasksInQueueB(), 1);
  world.Frame(kInputA, 0);  // item 20: try again
  EXPECT_EQ(TasksInQueueB(), 1);
  RunUntilDecided(world);
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(settings_is_stored(0), 1);
}

TEST_F(PopupDialog, LeavingTheTitleReportsNoFailureThePlayerDismissed) {
  struct Case {
    const char* what;
    bool award;
    int32_t title;
  };
  const Case cases[] = {{"a save failure", false, 116}, {"an award failure", true, 117}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileWorld world({"XUserWriteProfileSettings=1627"});
    done = Continuation{};
    if (c.award) {
      award_failed = 1;
      award_failed_user = 0;
      award_failed_bits = 0x4;
      dialog_mark_award_pending();
    } else {
      settings_save_for_user(0);
      dialog_mark_save_pending();
    }
    dialog_show(OnDone, Backdrop, 1);
    RunUntilDecided(world);
    ASSERT_EQ(Current().title, c.title);
    world.Frame(kInputBack, 0);  // dismissed; the failure stays pending
    ASSERT_EQ(done.calls, 1);
    // Exit, Yes: the title waits for writes in flight, then leaves.
    dialog_show_until_idle(OnDone, nullptr);
    RunUntilDecided(world);
    EXPECT_EQ(done.calls, 2);
    EXPECT_NE(Current().title, c.title);
  }
}

TEST_F(PopupDialog, ResetAndSaveWritesAFirstSave) {
  ProfileWorld world({"XUserWriteProfileSettings=1627"});
  world.SettleQueueB();
  settings_reset(0);
  settings_for_user(0)->unlocked_slots = 0x3F;
  dialog_show_save_check(OnDone, Backdrop);
  RunUntilDecided(world);
  ASSERT_EQ(Current().title, 118);
  world.Frame(kInputUp, 0);  // wraps to item 27
  world.Frame(kInputA, 0);
  EXPECT_EQ(settings_for_user(0)->unlocked_slots, kSettingsDefaultUnlockedSlots);
  RunUntilDecided(world);
  EXPECT_EQ(Current().title, 119) << "the reset's save is a first save";
}

}  // namespace popup_dialog_test
