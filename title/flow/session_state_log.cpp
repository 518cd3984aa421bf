/*
 * Stores the session's state unchecked and logs old and new, so a caller that allows only certain
 * transitions must test session.state first.
 */
#include "flow/session_state_log.h"

#include "objects/game_log.h"
#include "flow/session.h"
#include "runtime/kernel/log.h"

namespace title {

uint32_t session_frame_count = 0;

void session_set_state(int32_t state, const char* reason) {
  const int32_t old = session.state;
  session.state = state;
  TITLE_LOG_DEBUG(game_log_category(), "frame %u: state %d -> %d (%s)", session_frame_count, old,
                  state, reason);
}

}  // namespace title
