#include "runtime/kernel/log.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/logging/logging.h"

namespace zev::kernel {

namespace {

constexpr size_t kLogLineBytes = 4096;

spdlog::level::level_enum ToSpdlog(LogLevel level) {
  switch (level) {
    case LogLevel::kTrace: return spdlog::level::trace;
    case LogLevel::kDebug: return spdlog::level::debug;
    case LogLevel::kInfo: return spdlog::level::info;
    case LogLevel::kWarn: return spdlog::level::warn;
    case LogLevel::kError: return spdlog::level::err;
    case LogLevel::kCritical: return spdlog::level::critical;
  }
  return spdlog::level::critical;
}

}  // namespace

uint16_t LogCategory(const char* name) { return RegisterLogCategory(name); }

bool LogEnabled(uint16_t category, LogLevel level) {
  spdlog::logger* logger = GetLoggerRaw(category);
  return logger != nullptr && logger->should_log(ToSpdlog(level));
}

void LogPrint(uint16_t category, LogLevel level, const char* file, int line, const char* format,
              ...) {
  spdlog::logger* logger = GetLoggerRaw(category);
  if (logger == nullptr) return;
  char text[kLogLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  logger->log(spdlog::source_loc{file, line, ""}, ToSpdlog(level), "{}", text);
}

void LogFlush() { FlushLogging(); }

}  // namespace zev::kernel
