/*
 * Registers the service's log category on first use and caches it.
 */
#include "runtime/online/online_log.h"

#include "runtime/logging/logging.h"

namespace zev::online {

uint16_t OnlineLogCategory() {
  static const uint16_t category = RegisterLogCategory("online");
  return category;
}

}  // namespace zev::online
