// Achievements: twelve per profile, identifiers 1..12, each awarded once and kept by the local
// service with the time of the award.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"
#include "runtime/online/overlapped.h"
#include "runtime/online/users.h"

namespace zev::kernel {

inline constexpr uint32_t kAchievementCount = 12;
// XACHIEVEMENT_DETAILS::dwFlags: the profile holds the achievement.
inline constexpr uint32_t kAchievementAchieved = 0x00020000;

struct XUSER_ACHIEVEMENT {
  uint32_t dwUserIndex = 0;
  uint32_t dwAchievementId = 0;
};

// One achievement of an enumeration. Names and descriptions are the title's own texts: the
// local service keeps only identifiers and award times.
struct XACHIEVEMENT_DETAILS {
  uint32_t dwId = 0;
  int64_t ftAchieved = 0;  // seconds since 1970 of the award; 0 when not held
  uint32_t dwFlags = 0;
};

// Awards the achievements to the profiles signed in on the entries' user indexes; an achievement
// already held stays as it was. Answers kErrorIoPending (completed later; a failed store write
// completes with a negative extended error), or kErrorInvalidParameter (no entries, more than
// twelve, an identifier outside 1..12, a user index nobody holds).
uint32_t XUserWriteAchievements(uint32_t count, const XUSER_ACHIEVEMENT* achievements,
                                XOVERLAPPED* overlapped);

// An enumerator of `count` achievements from first_index (0-based) for the profile on
// user_index (xuid 0: that profile; another XUID: that profile's awards). Answers 0 with the
// buffer size in *buffer_bytes, or kErrorInvalidParameter.
uint32_t XUserCreateAchievementEnumerator(uint32_t title_id, uint32_t user_index, XUID xuid,
                                          uint32_t detail_flags, uint32_t first_index,
                                          uint32_t count, uint32_t* buffer_bytes,
                                          Handle* enumerator);

}  // namespace zev::kernel
