// Injected answers of the user and profile calls, for tests: a list of "Call=answer[*n]".
//   87 or 1627 (any answer but 997 and the negatives): the call answers it at once;
//   a negative value: an asynchronous call completes with that extended error (a call without a
//     record answers the value itself);
//   997: the asynchronous call never completes;
//   *n: only the next n calls get the answer, later ones run normally.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::online {

class FaultInjection {
 public:
  // Replaces the rules by the list's. An entry that does not parse is logged and skipped; gives
  // false when one did not.
  bool Set(const std::vector<std::string>& entries);
  void Clear();

  // The answer injected into this call, counting it against the rule's limit; none when no rule
  // applies.
  std::optional<int64_t> Take(std::string_view call);

 private:
  struct Rule {
    int64_t answer = 0;
    int64_t remaining = -1;  // -1: every call
  };
  std::mutex mutex_;
  std::map<std::string, Rule, std::less<>> rules_;
};

// Parses one entry; none with the fault in *fault.
struct FaultRule {
  std::string call;
  int64_t answer = 0;
  int64_t count = -1;
};
std::optional<FaultRule> ParseFaultEntry(std::string_view entry, std::string* fault);

}  // namespace zev::online
