// The popup dialog: holds the next page back until the profile queue (queue B) is idle, showing
// a wait message meanwhile, then goes on or reports a failed write with retry and skip. Every
// dialog screen is a transient menu page (page 0) drawn over the caller's backdrop.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

struct DialogState {
  uint8_t first_save;  // the awaited save writes a record the profile did not hold (title 119)
  uint8_t save_check;  // the next step runs the save check
  uint8_t quick;       // the short wait instead of the long one
  float timer;         // time since the dialog was shown, in frame-time units
  MenuDrawCallback backdrop_draw;  // drawn under every dialog screen, or none
  MenuHandler on_done;             // the continuation; opens whatever comes next
  uint8_t save_pending;            // a settings write was queued and its outcome is not handled
  uint8_t award_pending;           // an achievement award was queued and its outcome is not handled
  // What failed, kept with the failure so a retry repeats exactly that write: the profile layer's
  // flags are cleared by the next task of their kind, and the game's award may have moved on.
  int32_t failed_save_user;   // -1: none kept
  int32_t failed_award_user;  // -1: none kept
  uint32_t failed_award_bits;
  uint8_t drain;  // the wait is for queue B alone (leaving the title); nothing is reported
};

extern DialogState popup_dialog;

// Waits for queue B longer than this and the slow-write screen shows (wait on, or go on without
// waiting), so a hung write never freezes the menus (frame-time units, seconds at 60 Hz).
inline constexpr float kDialogTimeout = 10.0f;

// Stores the continuation and backdrop; quick when the flag is set or there is no backdrop. With
// a save or an award pending, opens the waiting screen and steps once; otherwise runs on_done at
// once with the neutral input (pad -1) and opens nothing. A null on_done is a caller's fault:
// asserted in debug builds, otherwise logged and the dialog opens the main menu when done.
void dialog_show(MenuHandler on_done, MenuDrawCallback backdrop_draw, uint8_t quick);
// The save check before a single-player game: always opens the waiting screen, then either goes
// on (record stored), queues the first save (record defaulted) or asks (record unread, 118).
void dialog_show_save_check(MenuHandler on_done, MenuDrawCallback backdrop_draw);
// Waits on the waiting screen until queue B is idle, whatever is pending, then runs on_done and
// reports nothing (no failure screen, even for a failure still pending); past the time-out it
// goes on anyway (the caller's own close path reports what is lost).
void dialog_show_until_idle(MenuHandler on_done, MenuDrawCallback backdrop_draw);

// The waiting screen's input: advances the timer and steps from the step threshold on.
void dialog_input(SessionInput* controls);
// Every dialog screen's draw callback: the backdrop, if any.
void dialog_draw();
// The state machine: waits while queue B is busy (up to the time-out, then the slow-write
// screen), runs the save check, opens a failure screen, or clears the pending flags and runs
// on_done.
void dialog_step(SessionInput* controls);

// Items of the failure and unread-record screens; each ends by showing the dialog again. A retry
// queues its write again only while no write runs (else it waits for the running one).
void dialog_retry_award(SessionInput* controls, MenuItemRef item);
void dialog_skip_award(SessionInput* controls, MenuItemRef item);
void dialog_retry_save(SessionInput* controls, MenuItemRef item);
void dialog_skip_save(SessionInput* controls, MenuItemRef item);
void dialog_continue_unsaved(SessionInput* controls, MenuItemRef item);
void dialog_reset_and_save(SessionInput* controls, MenuItemRef item);

// Set the dialog's flags: a profile save (an achievement award) was just queued.
void dialog_mark_save_pending();
void dialog_mark_award_pending();
// The dialog's reload: loads the current menu user's record, then shows the save check.
void settings_reload_and_recheck();

// The input record handlers get where no frame input exists: pad -1, nothing pressed.
SessionInput dialog_neutral_input();

}  // namespace title
