/*
 * Turns debug text that may arrive in pieces into whole log lines. Each newline ends a line; the
 * unfinished rest is held per thread, so pieces from different threads do not mix, until a later
 * call completes it or it grows too long.
 */
#include "runtime/kernel/debug_output.h"

#include <string>
#include <string_view>

#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

// A part line longer than this is logged as it stands rather than held for ever.
constexpr size_t kMaxHeldLine = 4096;

uint16_t TitleLogCategory() {
  static const uint16_t id = RegisterLogCategory("title");
  return id;
}

void LogLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ZEV_LOG_INFO(TitleLogCategory(), "{}", line);
}

}  // namespace

void OutputDebugString(const char* text) {
  if (text == nullptr) return;
  thread_local std::string held;
  std::string_view rest = text;
  for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
    // With nothing held, the line is logged straight from the caller's text without a copy.
    if (held.empty()) {
      LogLine(rest.substr(0, end));
    } else {
      held.append(rest.substr(0, end));
      LogLine(held);
      held.clear();
    }
  }
  held.append(rest);
  if (held.size() > kMaxHeldLine) {
    LogLine(held);
    held.clear();
  }
}

}  // namespace zev::kernel
