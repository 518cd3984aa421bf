/*
 * Defines the sign-in, completion-delay and fault-injection settings of the local online service,
 * and tells an empty sign-in list apart from one that was not given.
 */
#include "runtime/online/online_flags.h"

ZEV_DEFINE_string_list(profile_signin,
                       "Comma-separated pad=name sign-ins at start (given empty: nobody signs in). "
                       "Not given: each profile signs in on the pad it last used.",
                       "Online");
// A million presents is over four hours at 60 Hz: a test wanting a call that never completes
// injects 997 instead (--online_fail).
ZEV_DEFINE_uint32_range(online_delay_frames, 1, 0, 1000000,
                        "Presents between an asynchronous user or profile call and its "
                        "completion.",
                        "Testing");
ZEV_DEFINE_string_list(online_fail,
                       "Comma-separated Call=answer[*n] entries: injected answers of the user and "
                       "profile calls (87 or 1627 at once, a negative extended error, 997 never "
                       "completes; *n for the next n calls only).",
                       "Testing");

namespace zev::online {

bool ProfileSigninGiven() {
  for (const zev::cvar::FlagEntry& entry : zev::cvar::ListFlags()) {
    // The entry's source is tested and not its contents, so a list given empty still counts as
    // given. A name missing from the flag list answers false.
    if (entry.name == "profile_signin") return entry.source != zev::cvar::Source::kDefault;
  }
  return false;
}

}  // namespace zev::online
