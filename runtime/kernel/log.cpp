/*
 * Turns printf-style kernel log calls into finished text for the runtime's logger, mapping levels
 * to its severities.
 */
#include "runtime/kernel/log.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/logging/logging.h"

namespace zev::kernel {

namespace {

// Counts the terminator, so a longer message is cut to 4095 bytes.
constexpr size_t kLogLineBytes = 4096;

Severity ToSeverity(LogLevel level) {
  switch (level) {
    case LogLevel::kTrace: return Severity::kTrace;
    case LogLevel::kDebug: return Severity::kDebug;
    case LogLevel::kInfo: return Severity::kInfo;
    case LogLevel::kWarn: return Severity::kWarn;
    case LogLevel::kError: return Severity::kError;
    case LogLevel::kCritical: return Severity::kCritical;
  }
  // A level matching no case, such as a cast integer, ranks as critical.
  return Severity::kCritical;
}

}  // namespace

uint16_t LogCategory(const char* name) { return RegisterLogCategory(name); }

bool LogEnabled(uint16_t category, LogLevel level) {
  return ::zev::LogEnabled(category, ToSeverity(level));
}

// The formatted text travels as the argument of "{}", so braces inside it are not parsed as
// fields.
void LogPrint(uint16_t category, LogLevel level, const char* file, int line, const char* format,
              ...) {
  // Tested first so that a disabled message costs no formatting.
  if (!::zev::LogEnabled(category, ToSeverity(level))) return;
  char text[kLogLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ::zev::LogAt(category, ToSeverity(level), file, line, "", "{}", static_cast<const char*>(text));
}

void LogFlush() { FlushLogging(); }

}  // namespace zev::kernel
