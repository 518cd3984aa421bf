// The game session as online sees it. The session belongs to the flow, a layer above online, so
// online never calls it by name: the flow installs these routines as the program starts, and the
// sign-in poll, the leave command, the score post and the per-user reads go through them.
// Until something is installed online sees no session (no owner, no current user, no game) and
// the two endings do nothing.
#pragma once

#include <cstdint>

namespace title {

struct SessionLink {
  int32_t (*owner)();         // the pad that claimed the session
  int32_t (*current_user)();  // the user the front end works for; -1 none
  uint8_t (*in_game)();       // non-zero while a game runs or is paused
  void (*end_signed_out)();   // ends the running game because its profile went
  void (*open_start_page)();  // sends the front end back to the start page
};

// Replaces every routine; each must be set. The flow's session installs its own as the program
// loads (flow/session.cpp).
void session_link_install(const SessionLink& link);
// The installed routines (the no-session ones before any install).
const SessionLink& session_link();

}  // namespace title
