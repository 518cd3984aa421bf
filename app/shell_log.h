// The shell's log category, "core".
#pragma once

#include "runtime/logging/logging.h"

namespace zev {

// Registers the category on first use and supplies its id to the macros below.
inline uint16_t core_log_category() {
  // One registration for the whole program, even when threads race to the first call.
  static const uint16_t id = RegisterLogCategory("core");
  return id;
}

}  // namespace zev

// Fully qualified, so the id is found from any namespace.
#define CORE_DEBUG(...) ZEV_LOG_DEBUG(::zev::core_log_category(), __VA_ARGS__)
#define CORE_INFO(...) ZEV_LOG_INFO(::zev::core_log_category(), __VA_ARGS__)
#define CORE_WARN(...) ZEV_LOG_WARN(::zev::core_log_category(), __VA_ARGS__)
#define CORE_ERROR(...) ZEV_LOG_ERROR(::zev::core_log_category(), __VA_ARGS__)
