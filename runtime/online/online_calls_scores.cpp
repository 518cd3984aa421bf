// The console's session, statistics, achievement, friends, enumeration and gamer-card calls,
// answered by the active local service (refused when none runs).
#include "runtime/online/achievements.h"
#include "runtime/online/enumerate.h"
#include "runtime/online/friends.h"
#include "runtime/online/gamer_card_ui.h"
#include "runtime/online/online_service.h"
#include "runtime/online/sessions.h"
#include "runtime/online/stats.h"

namespace zev::kernel {

using online::ActiveService;

uint32_t XSessionCreate(uint32_t flags, uint32_t user_index, uint32_t public_slots,
                        uint32_t private_slots, uint64_t* nonce, XSESSION_INFO* info,
                        XOVERLAPPED* overlapped, Handle* session) {
  // The pointer is fetched once and kept, so the null check and the call below use the same
  // service. The other calls here follow the same pattern.
  auto* service = ActiveService();
  // The refusal comes before any output is written: nonce, info, session and the overlapped record
  // stay as the caller left them.
  if (service == nullptr) return kErrorFunctionFailed;
  return service->SessionCreate(flags, user_index, public_slots, private_slots, nonce, info,
                                overlapped, session);
}

// The private slot list is not passed on, so it has no effect on how the service joins the users.
uint32_t XSessionJoinLocal(Handle session, uint32_t user_count, const uint32_t* user_indexes,
                           const int32_t* /*private_slots*/, XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  return service->SessionJoinLocal(session, user_count, user_indexes, overlapped);
}

// The flags are dropped here; the service sees just the session and the record.
uint32_t XSessionStart(Handle session, uint32_t /*flags*/, XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  return service != nullptr ? service->SessionStart(session, overlapped) : kErrorFunctionFailed;
}

uint32_t XSessionWriteStats(Handle session, XUID xuid, uint32_t view_count,
                            const XSESSION_VIEW_PROPERTIES* views, XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  // Refused as a whole: without a service none of the views is looked at.
  if (service == nullptr) return kErrorFunctionFailed;
  return service->SessionWriteStats(session, xuid, view_count, views, overlapped);
}

uint32_t XSessionEnd(Handle session, XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  // The handle is passed on as given; this layer does not check that it names a session, or one
  // that was started.
  return service != nullptr ? service->SessionEnd(session, overlapped) : kErrorFunctionFailed;
}

uint32_t XSessionDelete(Handle session, XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  return service != nullptr ? service->SessionDelete(session, overlapped) : kErrorFunctionFailed;
}

uint32_t XUserCreateStatsEnumeratorByRank(uint32_t /*title_id*/, uint32_t start_rank,
                                          uint32_t rows, uint32_t spec_count,
                                          const XUSER_STATS_SPEC* specs, uint32_t* buffer_bytes,
                                          Handle* enumerator) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  // Shares the service's CreateStatsEnumerator with the by-xuid call below. The first two
  // arguments select the starting point: here the rank is filled in and the xuid is 0, there it is
  // the other way round.
  return service->CreateStatsEnumerator(start_rank, 0, rows, spec_count, specs, buffer_bytes,
                                        enumerator);
}

uint32_t XUserCreateStatsEnumeratorByXuid(uint32_t /*title_id*/, XUID xuid, uint32_t rows,
                                          uint32_t spec_count, const XUSER_STATS_SPEC* specs,
                                          uint32_t* buffer_bytes, Handle* enumerator) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  // A xuid of 0 is what the by-rank call passes when it has none, so letting it through would send
  // rank 0 and xuid 0, naming no starting point at all. The service check comes first: with no
  // service, even a zero xuid gets kErrorFunctionFailed.
  if (xuid == 0) return kErrorInvalidParameter;
  return service->CreateStatsEnumerator(0, xuid, rows, spec_count, specs, buffer_bytes,
                                        enumerator);
}

uint32_t XUserReadStats(uint32_t /*title_id*/, uint32_t xuid_count, const XUID* xuids,
                        uint32_t spec_count, const XUSER_STATS_SPEC* specs,
                        uint32_t* results_bytes, XUSER_STATS_READ_RESULTS* results,
                        XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  // The title id stops here, so the same xuids and specs give the service the same request
  // whichever title is named. Unlike the two enumerator calls, this one takes a list of xuids and
  // writes straight to the caller's results.
  return service->ReadStats(xuid_count, xuids, spec_count, specs, results_bytes, results,
                            overlapped);
}

uint32_t XUserWriteAchievements(uint32_t count, const XUSER_ACHIEVEMENT* achievements,
                                XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  // The count and the array go on together, unchecked here; achievements must hold at least count
  // entries.
  return service->WriteAchievements(count, achievements, overlapped);
}

uint32_t XUserCreateAchievementEnumerator(uint32_t /*title_id*/, uint32_t user_index, XUID xuid,
                                          uint32_t /*detail_flags*/, uint32_t first_index,
                                          uint32_t count, uint32_t* buffer_bytes,
                                          Handle* enumerator) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  // Neither the title id nor the detail flags reach the service, so a caller cannot narrow the
  // returned details through them. Both user_index and xuid are passed on, and choosing between
  // them is left to the service.
  return service->CreateAchievementEnumerator(user_index, xuid, first_index, count, buffer_bytes,
                                              enumerator);
}

uint32_t XFriendsCreateEnumerator(uint32_t user_index, uint32_t first_index, uint32_t count,
                                  uint32_t* buffer_bytes, Handle* enumerator) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  // Creates just the enumerator; the entries themselves are fetched by passing the handle to
  // XEnumerate.
  return service->CreateFriendsEnumerator(user_index, first_index, count, buffer_bytes,
                                          enumerator);
}

uint32_t XEnumerate(Handle enumerator, void* buffer, uint32_t buffer_bytes, uint32_t* items,
                    XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  // Answers differently from the other calls: the create calls above give out no enumerator
  // without a service, so the handle is treated as the bad argument.
  if (service == nullptr) return kErrorInvalidParameter;
  // One entry point serves the statistics, achievement and friends enumerators alike. The handle
  // alone tells the service which kind of entry to write, so the buffer has to suit the call that
  // created it.
  return service->Enumerate(enumerator, buffer, buffer_bytes, items, overlapped);
}

uint32_t XShowGamerCardUI(uint32_t user_index, XUID xuid) {
  auto* service = ActiveService();
  // There is no overlapped record here, so the return value is the one place a refusal shows.
  return service != nullptr ? service->ShowGamerCard(user_index, xuid) : kErrorFunctionFailed;
}

}  // namespace zev::kernel
