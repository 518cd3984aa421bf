// System notifications: the service queues them; the title takes them one by one.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

// Notification identifier for the system screen shown over the title (parameter 1) or closed
// (parameter 0).
inline constexpr uint32_t kNotifySystemUi = 9;

// Creates a listener for the notification areas in mask (bit 0 system, bit 1 live). Gives its
// handle (never 0). Notifications raised before a listener exists are not kept.
Handle XNotifyCreateListener(uint64_t area_mask);

// Takes the oldest notification waiting for the listener: nonzero, with *id and *param set, when
// one was taken; 0 (nothing changed) when none waits or the handle is no listener. match_id 0
// takes any notification; another value only that one.
int32_t XNotifyGetNext(Handle listener, uint32_t match_id, uint32_t* id, uint32_t* param);

}  // namespace zev::kernel
