// Game sessions: a session is created for local users, joined, started, ended and deleted, in
// that order; while it is started a member's rating is written to a board through it. A call out
// of order answers kErrorFunctionFailed at once. CloseHandle closes a session's handle.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"
#include "runtime/online/overlapped.h"
#include "runtime/online/profile_settings.h"
#include "runtime/online/users.h"

namespace zev::kernel {

// Creation flag: the session writes statistics (set in every flag set that may write them).
inline constexpr uint32_t kSessionCreateUsesStats = 0x002;
// The rating property a board keeps, and its data type (64-bit integer in XUSER_DATA::i64Data).
inline constexpr uint32_t kPropertyRating = 0x20000001;
inline constexpr uint32_t kUserDataTypeInt64 = 2;
inline constexpr uint32_t kSessionInfoBytes = 60;
inline constexpr uint32_t kSessionMembersMax = 4;

struct XSESSION_INFO {
  uint8_t bytes[kSessionInfoBytes] = {};
};

struct XUSER_PROPERTY {
  uint32_t dwPropertyId = 0;
  XUSER_DATA value;
};

// The properties written to one board (dwViewId = the board).
struct XSESSION_VIEW_PROPERTIES {
  uint32_t dwViewId = 0;
  uint32_t dwNumProperties = 0;
  XUSER_PROPERTY* pProperties = nullptr;
};

// Creates a session for the user signed in on user_index: *session receives its handle at once,
// *nonce and *info are filled when the call completes. Answers kErrorIoPending, or
// kErrorInvalidParameter (nobody signed in, no private slot, null pointers).
uint32_t XSessionCreate(uint32_t flags, uint32_t user_index, uint32_t public_slots,
                        uint32_t private_slots, uint64_t* nonce, XSESSION_INFO* info,
                        XOVERLAPPED* overlapped, Handle* session);
// Adds the users signed in on the indexes (each needs someone signed in, at most the slots).
uint32_t XSessionJoinLocal(Handle session, uint32_t user_count, const uint32_t* user_indexes,
                           const int32_t* private_slots, XOVERLAPPED* overlapped);
uint32_t XSessionStart(Handle session, uint32_t flags, XOVERLAPPED* overlapped);
// Writes a member's rating to the boards of the views; only in a started session created with
// kSessionCreateUsesStats. A board keeps each player's best rating: a lower one changes nothing.
uint32_t XSessionWriteStats(Handle session, XUID xuid, uint32_t view_count,
                            const XSESSION_VIEW_PROPERTIES* views, XOVERLAPPED* overlapped);
uint32_t XSessionEnd(Handle session, XOVERLAPPED* overlapped);
// Deletes a session in any state; its handle stays to be closed.
uint32_t XSessionDelete(Handle session, XOVERLAPPED* overlapped);

}  // namespace zev::kernel
