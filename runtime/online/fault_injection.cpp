/*
 * Turns "Call=answer[*n]" texts into rules keyed by call name and hands their answers out one call
 * at a time. Parsing works on its own arguments and takes no lock. Set, Clear and Take share the
 * rule table under one mutex, so a rule limited to n calls gives exactly n answers even when
 * several threads take from it.
 */
#include "runtime/online/fault_injection.h"

#include <charconv>

#include "runtime/base/quoted_text.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_log.h"

namespace zev::online {

namespace {

std::optional<int64_t> ParseInt(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" yields 12 with no error;
  // comparing end rejects it.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<FaultRule> ParseFaultEntry(std::string_view entry, std::string* fault) {
  const size_t eq = entry.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    *fault = "expected Call=answer[*n]";
    return std::nullopt;
  }
  FaultRule rule;
  rule.call = std::string(entry.substr(0, eq));
  std::string_view rest = entry.substr(eq + 1);
  if (const size_t star = rest.find('*'); star != std::string_view::npos) {
    const std::optional<int64_t> count = ParseInt(rest.substr(star + 1));
    if (!count || *count < 1) {
      *fault = "the count after '*' must be a whole number above 0";
      return std::nullopt;
    }
    rule.count = *count;
    rest = rest.substr(0, star);
  }
  const std::optional<int64_t> answer = ParseInt(rest);
  // Signed and unsigned 32-bit values both pass: -1 and 4294967295 stay distinct in the int64_t.
  if (!answer || *answer < INT32_MIN || *answer > UINT32_MAX) {
    *fault = "the answer must be a 32-bit whole number";
    return std::nullopt;
  }
  rule.answer = *answer;
  return rule;
}

bool FaultInjection::Set(const std::vector<std::string>& entries) {
  std::lock_guard lock(mutex_);
  rules_.clear();
  bool all = true;
  for (const std::string& entry : entries) {
    std::string fault;
    std::optional<FaultRule> rule = ParseFaultEntry(entry, &fault);
    if (!rule) {
      ZEV_LOG_ERROR(OnlineLogCategory(), "--online_fail entry '{}': {}; skipped", text::Quote(entry),
                    text::Quote(fault));
      all = false;
      continue;
    }
    // A later entry for the same call replaces the earlier one, count included.
    rules_[rule->call] = Rule{rule->answer, rule->count};
  }
  return all;
}

void FaultInjection::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<int64_t> FaultInjection::Take(std::string_view call) {
  std::lock_guard lock(mutex_);
  auto it = rules_.find(call);
  if (it == rules_.end()) return std::nullopt;
  const int64_t answer = it->second.answer;
  // With "*2", remaining goes 2, 1, then 0 and the rule is erased; -1 is never counted down.
  if (it->second.remaining > 0 && --it->second.remaining == 0) rules_.erase(it);
  return answer;
}

}  // namespace zev::online
