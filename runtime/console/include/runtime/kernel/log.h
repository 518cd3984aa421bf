// The title's log: named categories and levels over the runtime's logging, with printf-style
// formatting. A line whose level its category does not admit costs one call and formats nothing.
#pragma once

#include <cstdint>

namespace zev::kernel {

enum class LogLevel : uint8_t { kTrace, kDebug, kInfo, kWarn, kError, kCritical };

// The id of the named category ("title", "render", ...), created on first use. Any thread.
uint16_t LogCategory(const char* name);
// Whether a line of this level in this category would be written. Any thread.
bool LogEnabled(uint16_t category, LogLevel level);
// Writes one line with the caller's source location; a text longer than 4095 bytes is cut.
// Any thread.
void LogPrint(uint16_t category, LogLevel level, const char* file, int line, const char* format,
              ...) __attribute__((format(printf, 5, 6)));
// Writes every buffered line out now, before a path that ends the process at once.
void LogFlush();

}  // namespace zev::kernel

#define TITLE_LOG_AT(category, level, ...)                                               \
  do {                                                                                   \
    const uint16_t title_log_category_ = (category);                                     \
    if (::zev::kernel::LogEnabled(title_log_category_, level)) {                         \
      ::zev::kernel::LogPrint(title_log_category_, level, __FILE__, __LINE__, __VA_ARGS__); \
    }                                                                                    \
  } while (0)
#define TITLE_LOG_TRACE(cat, ...) TITLE_LOG_AT(cat, ::zev::kernel::LogLevel::kTrace, __VA_ARGS__)
#define TITLE_LOG_DEBUG(cat, ...) TITLE_LOG_AT(cat, ::zev::kernel::LogLevel::kDebug, __VA_ARGS__)
#define TITLE_LOG_INFO(cat, ...) TITLE_LOG_AT(cat, ::zev::kernel::LogLevel::kInfo, __VA_ARGS__)
#define TITLE_LOG_WARN(cat, ...) TITLE_LOG_AT(cat, ::zev::kernel::LogLevel::kWarn, __VA_ARGS__)
#define TITLE_LOG_ERROR(cat, ...) TITLE_LOG_AT(cat, ::zev::kernel::LogLevel::kError, __VA_ARGS__)
#define TITLE_LOG_CRITICAL(cat, ...) \
  TITLE_LOG_AT(cat, ::zev::kernel::LogLevel::kCritical, __VA_ARGS__)
