// The logging library's side of logging, for the few files that add sinks or reach a category's
// logger directly (the shell, the console overlay, tests). Everything else includes logging.h.
#pragma once

#include <memory>

#include <spdlog/spdlog.h>

#include "runtime/logging/logging.h"

namespace zev {

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// The category's logger, or null for an unknown id.
spdlog::logger* GetLoggerRaw(uint16_t id);

static_assert(static_cast<int>(Severity::kTrace) == spdlog::level::trace &&
              static_cast<int>(Severity::kError) == spdlog::level::err &&
              static_cast<int>(Severity::kOff) == spdlog::level::off);

// The logging library's level for one of ours.
inline spdlog::level::level_enum ToSpdlogLevel(Severity level) {
  return static_cast<spdlog::level::level_enum>(static_cast<int>(level));
}

}  // namespace zev
