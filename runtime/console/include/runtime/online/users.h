// Console users: who is signed in on each pad (user index 0..3), how, and under which name.
// Profiles are local: each is a folder of the user data root; see the local online service.
#pragma once

#include <cstdint>

namespace zev::kernel {

using XUID = uint64_t;

inline constexpr uint32_t kMaxUsers = 4;
// XUserGetSigninState answers.
inline constexpr uint32_t kSigninNone = 0;
inline constexpr uint32_t kSigninLocal = 1;
inline constexpr uint32_t kSigninOnline = 2;
// Room for a gamer name: 15 characters and the terminating NUL.
inline constexpr uint32_t kGamerNameBytes = 16;

// The XUID of the profile signed in on the pad: 0 into *xuid and answer 0, or kErrorNoSuchUser
// (xuid untouched) when nobody is, kErrorInvalidParameter for a pad above 3 or a null xuid.
uint32_t XUserGetXUID(uint32_t user_index, XUID* xuid);

// kSigninNone, kSigninLocal or kSigninOnline for the pad (kSigninNone for a pad above 3).
uint32_t XUserGetSigninState(uint32_t user_index);

// Copies the signed-in profile's name, NUL-terminated and cut to fit, into buffer. Answers 0, or
// a negative value (buffer untouched) when nobody is signed in or the arguments are bad.
int32_t XUserGetName(uint32_t user_index, char* buffer, uint32_t buffer_bytes);

// Records a context value (presence, game type, game mode) for the user; nothing reads it back
// but the service's log. Answers 0.
uint32_t XUserSetContext(uint32_t user_index, uint32_t context_id, uint32_t value);

}  // namespace zev::kernel
