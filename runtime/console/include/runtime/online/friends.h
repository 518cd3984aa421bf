// Friends: a profile's friends are the other profiles of this machine that play online.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"
#include "runtime/online/users.h"

namespace zev::kernel {

inline constexpr uint32_t kFriendsMax = 100;

struct XONLINE_FRIEND {
  XUID xuid = 0;
  char szGamertag[kGamerNameBytes] = {};
  uint32_t dwFriendState = 0;
};

// An enumerator of up to `count` (1..100) friends from first_index of the profile on user_index.
// Answers 0 with the buffer size in *buffer_bytes, or kErrorInvalidParameter (nobody signed in,
// bad counts, null pointers).
uint32_t XFriendsCreateEnumerator(uint32_t user_index, uint32_t first_index, uint32_t count,
                                  uint32_t* buffer_bytes, Handle* enumerator);

}  // namespace zev::kernel
