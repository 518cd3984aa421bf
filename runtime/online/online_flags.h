// Flags of the local online service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/cvar/cvar.h"

// "pad=name" entries: who signs in where at start (given empty: nobody).
ZEV_DECLARE_string_list(profile_signin)
// Presents between an asynchronous call and its completion.
ZEV_DECLARE_uint32(online_delay_frames)
// Injected answers, "Call=answer[*n]" entries.
ZEV_DECLARE_string_list(online_fail)

namespace zev::online {
// True when profile_signin was given at all (an empty list then signs nobody in).
bool ProfileSigninGiven();
}  // namespace zev::online
