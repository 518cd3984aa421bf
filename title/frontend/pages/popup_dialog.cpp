#include "frontend/popup_dialog.h"

#include <cassert>

#include "runtime/kernel/log.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/menu_actions.h"
#include "flow/session.h"
#include "online/achievement_awards.h"
#include "online/online_task.h"
#include "online/profile_tasks.h"
#include "online/settings_record.h"
#include "foundation/frame_clock.h"

namespace title {

DialogState popup_dialog{0, 0, 0, 0.0f, nullptr, nullptr, 0, 0, -1, -1, 0, 0};

namespace {

// A slow dialog shows its wait message for a noticeable moment before it steps at all, then
// looks again a few times a second; a quick one steps from its first input frame.
constexpr float DIALOG_WAIT_LONG = 1.0f;
constexpr float DIALOG_SPLIT_TIME = 3.0f;
constexpr float DIALOG_LATE_STEP = 0.25f;

void OpenWaitingScreen() {
  menu_open({.draw = dialog_draw, .input = dialog_input});
  menu_set_title_flag(1);
}

// A result screen: page 0, back runs on_done, the hint header, items with only a handler.
void OpenResultScreen(int32_t title, std::initializer_list<MenuChoice> items,
                      MenuInputCallback input = nullptr) {
  menu_open_choices(
      {.back = popup_dialog.on_done, .draw = dialog_draw, .input = input, .title = title}, items);
}

// The profile layer's reload is the unread-record screen's first item.
void ReloadAndCheck(SessionInput* /*controls*/, MenuItemRef /*item*/) { settings_reload_and_recheck(); }

void OpenAwardFailure() {
  if (award_failed != 0) {
    popup_dialog.failed_award_user = award_failed_user;
    popup_dialog.failed_award_bits = award_failed_bits;
  }
  OpenResultScreen(StringId::kAwardFailed, {{StringId::kTryAgain, dialog_retry_award},
                                            {StringId::kContinueWithoutSaving, dialog_skip_award}});
}

void OpenSaveFailure() {
  if (profile_write_failed != 0) popup_dialog.failed_save_user = profile_write_failed_user;
  OpenResultScreen(
      popup_dialog.first_save != 0 ? StringId::kFirstSaveFailed : StringId::kSettingsNotSaved,
      {{StringId::kTryAgain, dialog_retry_save},
       {StringId::kContinueWithoutSaving, dialog_skip_save}});
}

void OpenUnreadRecord() {
  OpenResultScreen(StringId::kSettingsNotRead,
                   {{StringId::kTryAgain, ReloadAndCheck},
                    {StringId::kContinueWithoutSaving, dialog_continue_unsaved},
                    {StringId::kResetAndSave, dialog_reset_and_save}});
}

// A continuation was missing: the main menu is a safe place to end up.
void MissingContinuation(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_main(0); }

MenuHandler CheckedContinuation(MenuHandler on_done, const char* caller) {
  assert(on_done != nullptr && "dialog shown without a continuation");
  if (on_done != nullptr) return on_done;
  TITLE_LOG_ERROR(menu_log_category(), "%s without a continuation; the main menu follows", caller);
  return MissingContinuation;
}

void Reshow() { dialog_show(popup_dialog.on_done, popup_dialog.backdrop_draw, popup_dialog.quick); }

void ReshowKeepingFirstSave(uint8_t first_save) {
  Reshow();
  popup_dialog.first_save = first_save;
}

// The slow-write screen's input: the menu as usual, and once queue B is idle the dialog steps on
// by itself (the outcome's screen, or on_done).
void SlowInput(SessionInput* controls) {
  if (online_queue_b_idle()) {
    OpenWaitingScreen();
    dialog_step(controls);
    return;
  }
  menu_default_navigation(controls);
}

void KeepWaiting(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  popup_dialog.timer = UI_K0;
  OpenWaitingScreen();
}

// Goes on with the writes still running: their flags stay set, so the next dialog_show waits for
// them and reports how they ended.
void GoOnWithoutWaiting(SessionInput* controls, MenuItemRef /*item*/) {
  popup_dialog.on_done(controls, {-1, 0});
}

// The queue stayed busy past the time-out: nothing has failed, so the player is told the write is
// slow and may wait on or go on; back goes on too.
void OpenSlowScreen() {
  TITLE_LOG_WARN(menu_log_category(), "Profile queue still busy after %.0f s; asking the player",
                 double(kDialogTimeout));
  OpenResultScreen(
      StringId::kSavingSlow,
      {{StringId::kKeepWaiting, KeepWaiting}, {StringId::kGoOnWithoutWaiting, GoOnWithoutWaiting}},
      SlowInput);
}

// Always opens the waiting screen, steps from the first input frame, and steps once now.
void WaitQuickly(MenuHandler on_done, MenuDrawCallback backdrop_draw, uint8_t save_check,
                 uint8_t drain) {
  DialogState& d = popup_dialog;
  d.timer = UI_K0;
  d.on_done = on_done;
  d.backdrop_draw = backdrop_draw;
  d.quick = 1;
  d.save_check = save_check;
  d.first_save = 0;
  d.drain = drain;
  OpenWaitingScreen();
  SessionInput neutral = dialog_neutral_input();
  dialog_step(&neutral);
}

void Finish(SessionInput* controls) {
  popup_dialog.save_pending = 0;
  popup_dialog.award_pending = 0;
  popup_dialog.drain = 0;
  popup_dialog.failed_save_user = -1;
  popup_dialog.failed_award_user = -1;
  popup_dialog.failed_award_bits = 0;
  popup_dialog.on_done(controls, {-1, 0});
}

}  // namespace

SessionInput dialog_neutral_input() { return {-1, 0, 0, 0, UI_K0, UI_K0, UI_K0, UI_K0}; }

void dialog_show(MenuHandler on_done, MenuDrawCallback backdrop_draw, uint8_t quick) {
  DialogState& d = popup_dialog;
  d.on_done = CheckedContinuation(on_done, "dialog_show");
  d.backdrop_draw = backdrop_draw;
  d.timer = UI_K0;
  d.quick = (backdrop_draw == nullptr || quick != 0) ? 1 : 0;
  d.save_check = 0;
  d.first_save = 0;
  d.drain = 0;
  SessionInput neutral = dialog_neutral_input();
  if (d.save_pending != 0 || d.award_pending != 0) {
    OpenWaitingScreen();
    dialog_step(&neutral);
  } else {
    d.on_done(&neutral, {-1, 0});
  }
}

void dialog_show_save_check(MenuHandler on_done, MenuDrawCallback backdrop_draw) {
  WaitQuickly(CheckedContinuation(on_done, "dialog_show_save_check"), backdrop_draw, 1, 0);
}

void dialog_show_until_idle(MenuHandler on_done, MenuDrawCallback backdrop_draw) {
  WaitQuickly(CheckedContinuation(on_done, "dialog_show_until_idle"), backdrop_draw, 0, 1);
}

void dialog_input(SessionInput* controls) {
  DialogState& d = popup_dialog;
  d.timer += frame_time;
  const float wait = d.quick != 0 ? UI_K0 : DIALOG_WAIT_LONG;
  float threshold = UI_K0;
  if (d.timer < wait) {
    menu_set_title(StringId::kSavingWait);
    threshold = d.timer < DIALOG_SPLIT_TIME ? UI_K1 : DIALOG_LATE_STEP;
  }
  if (d.timer >= threshold) dialog_step(controls);
}

void dialog_draw() {
  if (popup_dialog.backdrop_draw != nullptr) popup_dialog.backdrop_draw();
}

void dialog_step(SessionInput* controls) {
  DialogState& d = popup_dialog;
  if (!online_queue_b_idle()) {
    // Busy: keep waiting, unless the wait has outlasted the time-out. Leaving the title then
    // goes on (its close path reports what is lost); otherwise the player chooses.
    if (d.timer < kDialogTimeout) return;
    if (d.drain != 0) {
      Finish(controls);
    } else {
      OpenSlowScreen();
    }
    return;
  }
  // Leaving the title reports nothing: failures the player has already seen stay dismissed.
  if (d.drain != 0) {
    Finish(controls);
    return;
  }
  if (d.save_check != 0) {
    d.save_check = 0;
    const int32_t user = session_get_current_user();
    if (settings_uses_defaults(user) != 0) {
      d.save_pending = 1;
      d.first_save = 1;
      settings_save_for_user(user);
      return;
    }
    if (settings_is_stored(user) != 0) return;
    OpenUnreadRecord();
    return;
  }
  if (d.award_pending != 0 && award_failed != 0) {
    OpenAwardFailure();
    return;
  }
  if (d.save_pending != 0 && profile_write_failed != 0) {
    OpenSaveFailure();
    return;
  }
  Finish(controls);
}

void dialog_retry_award(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  const uint8_t first_save = popup_dialog.first_save;
  // With a write still running the retry only waits for it: never a second write behind it.
  if (online_queue_b_idle() && popup_dialog.failed_award_user >= 0 &&
      popup_dialog.failed_award_bits != 0) {
    online_award_achievement(popup_dialog.failed_award_user, popup_dialog.failed_award_bits);
  }
  ReshowKeepingFirstSave(first_save);
}

void dialog_skip_award(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  popup_dialog.award_pending = 0;
  popup_dialog.failed_award_user = -1;
  popup_dialog.failed_award_bits = 0;
  Reshow();
}

void dialog_retry_save(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  const uint8_t first_save = popup_dialog.first_save;
  if (online_queue_b_idle() && popup_dialog.failed_save_user >= 0) {
    settings_save_for_user(popup_dialog.failed_save_user);
  }
  ReshowKeepingFirstSave(first_save);
}

void dialog_skip_save(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  popup_dialog.save_pending = 0;
  popup_dialog.failed_save_user = -1;
  Reshow();
}

void dialog_continue_unsaved(SessionInput* /*controls*/, MenuItemRef /*item*/) { Reshow(); }

void dialog_reset_and_save(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  const int32_t user = session_get_current_user();
  settings_reset(user);
  popup_dialog.save_pending = 1;
  popup_dialog.first_save = 1;
  settings_save_for_user(user);
  ReshowKeepingFirstSave(1);
}

void dialog_mark_save_pending() { popup_dialog.save_pending = 1; }
void dialog_mark_award_pending() { popup_dialog.award_pending = 1; }

void settings_reload_and_recheck() {
  settings_load_for_user(session_get_current_user());
  dialog_show_save_check(popup_dialog.on_done, popup_dialog.backdrop_draw);
}

}  // namespace title
