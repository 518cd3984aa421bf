// The profile and online layer's log category ("title.online").
#pragma once

#include <cstdint>

#include "runtime/kernel/log.h"

namespace title {

inline uint16_t OnlineLog() {
  static const uint16_t category = zev::kernel::LogCategory("title.online");
  return category;
}

}  // namespace title
