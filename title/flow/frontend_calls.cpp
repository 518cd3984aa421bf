/*
 * Holds one table of callbacks that starts with routines doing nothing and is replaced whole by an
 * install.
 */
#include "flow/frontend_calls.h"

#include <cassert>

namespace title {

namespace {

// Constant-initialised, so a call from another file's start-up can never come before it.
constinit FrontendCalls installed{
    [] {},
    [] {},
    [](SessionInput*) {},
    [] {},
    [] {},
    [](uint32_t) {},
    [] {},
    [] {},
    [] {},
    [](uint32_t) {},
    [] {},
    [] {},
    [] {},
};

}  // namespace

void frontend_calls_install(const FrontendCalls& calls) {
  // Callers invoke these pointers without a null check, so builds with asserts stop here on a
  // missing one.
  assert(calls.update && calls.render && calls.menu_update && calls.log_open_page &&
         calls.open_intro && calls.open_main && calls.open_start_page && calls.open_mode_select &&
         calls.open_ingame_page && calls.open_pause_menu && calls.open_game_over_dialog &&
         calls.mark_award_pending && calls.mark_save_pending);
  installed = calls;
}

// The reference stays valid across installs and then shows the new routines.
const FrontendCalls& frontend_calls() { return installed; }

}  // namespace title
