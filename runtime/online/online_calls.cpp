// The console's user, notification, profile-setting, completion and start-up calls, answered by
// the active local service.
#include "runtime/online/notify.h"
#include "runtime/online/online_service.h"
#include "runtime/online/online_startup.h"
#include "runtime/online/overlapped.h"
#include "runtime/online/profile_settings.h"
#include "runtime/online/users.h"

namespace zev::kernel {

using online::ActiveService;

uint32_t XUserGetXUID(uint32_t user_index, XUID* xuid) {
  auto* service = ActiveService();
  // Without a service no user exists, and xuid is left unwritten.
  return service != nullptr ? service->GetXuid(user_index, xuid) : kErrorNoSuchUser;
}

uint32_t XUserGetSigninState(uint32_t user_index) {
  auto* service = ActiveService();
  return service != nullptr ? service->GetSigninState(user_index) : kSigninNone;
}

int32_t XUserGetName(uint32_t user_index, char* buffer, uint32_t buffer_bytes) {
  auto* service = ActiveService();
  // The -1 comes back with the buffer untouched, so a caller must not read a name from it then.
  return service != nullptr ? service->GetName(user_index, buffer, buffer_bytes) : -1;
}

uint32_t XUserSetContext(uint32_t user_index, uint32_t context_id, uint32_t value) {
  auto* service = ActiveService();
  // Without a service the value is stored nowhere, yet the call still answers 0.
  return service != nullptr ? service->SetContext(user_index, context_id, value) : 0;
}

Handle XNotifyCreateListener(uint64_t area_mask) {
  auto* service = ActiveService();
  // Without a service nothing is ever raised; any nonzero handle does.
  return service != nullptr ? service->CreateListener(area_mask) : 1;
}

int32_t XNotifyGetNext(Handle listener, uint32_t match_id, uint32_t* id, uint32_t* param) {
  auto* service = ActiveService();
  // Without a service this answers 0 for every listener, including the placeholder handle 1 from
  // XNotifyCreateListener, and leaves id and param unwritten.
  return service != nullptr ? service->NextNotification(listener, match_id, id, param) : 0;
}

uint32_t XUserReadProfileSettings(uint32_t /*title_id*/, uint32_t user_index,
                                  uint32_t setting_count, const uint32_t* setting_ids,
                                  uint32_t* results_bytes,
                                  XUSER_READ_PROFILE_SETTING_RESULT* results,
                                  XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  // Refused before the overlapped record is touched, so the caller learns of it from the return
  // value and not from the record.
  if (service == nullptr) return kErrorFunctionFailed;
  return service->ReadProfileSettings(user_index, setting_count, setting_ids, results_bytes,
                                      results, overlapped);
}

uint32_t XUserWriteProfileSettings(uint32_t user_index, uint32_t setting_count,
                                   const XUSER_PROFILE_SETTING* settings,
                                   XOVERLAPPED* overlapped) {
  auto* service = ActiveService();
  if (service == nullptr) return kErrorFunctionFailed;
  return service->WriteProfileSettings(user_index, setting_count, settings, overlapped);
}

uint32_t XGetOverlappedResult(const XOVERLAPPED* overlapped, uint32_t* items, int32_t /*wait*/) {
  if (overlapped == nullptr) return kErrorInvalidParameter;
  // The status is loaded first, with acquire order: once a final status stored with release order
  // is seen, the fields written before it are seen too. Reading InternalHigh ahead of it could
  // pair a final status with an old item count.
  const uint32_t status = overlapped->InternalLow.load(std::memory_order_acquire);
  // While the call is pending, items keeps the caller's value. This function looks once and
  // returns, whatever the wait argument says.
  if (status != kErrorIoPending && items != nullptr) *items = overlapped->InternalHigh;
  return status;
}

uint32_t XGetOverlappedExtendedError(const XOVERLAPPED* overlapped) {
  if (overlapped == nullptr) return kErrorInvalidParameter;
  const uint32_t status = overlapped->InternalLow.load(std::memory_order_acquire);
  // A pending record gives a different code here than in XGetOverlappedResult, which returns the
  // pending status itself.
  if (status == kErrorIoPending) return kErrorIoIncomplete;
  if (status == 0) return 0;
  // A failure without an extended error falls back to the status: status 1627 with extended error
  // 0 gives 1627, and with extended error 5 gives 5.
  return overlapped->dwExtendedError != 0 ? overlapped->dwExtendedError : status;
}

// Answers 0 whatever the argument, with or without an active service.
uint32_t xam_call_late_bound_export(uint32_t /*argument*/) { return 0; }
uint32_t XOnlineStartup() { return 0; }

}  // namespace zev::kernel
