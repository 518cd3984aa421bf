// What the profile layer needs of the front end's popup dialog and menus.
#pragma once

#include <cstdint>

namespace title {

using DialogConfirmCallback = void (*)(int32_t value);

struct PopupDialog {
  uint8_t save_pending;   // a profile save was just queued
  uint8_t award_pending;  // an achievement award was just queued
  DialogConfirmCallback confirm_callback;
  int32_t confirm_value;
};

extern PopupDialog popup_dialog;

// Shows the dialog's save check: queues a save for a user whose record is not stored, or asks
// first when one is; the callback and value are kept by the dialog.
void dialog_show_save_check(DialogConfirmCallback confirm, int32_t value);
// Opens the front end's start page.
void menu_open_start_page();

}  // namespace title
