/*
 * Merges blocks of initializers into one run ordered by index, and keeps the list of teardown
 * routines registered along the way. The whole sequence is checked before the first initializer
 * runs, so a rejected list leaves no global half built. Teardown goes backwards through the
 * registrations, so a global is torn down before the ones registered earlier that it may depend
 * on.
 */
#include "foundation/global_construction.h"

#include <algorithm>
#include <vector>

#include "foundation/diag.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

struct ExitRegistration {
  ExitRoutine routine;
  void* object;
};

std::vector<ExitRegistration>& ExitList() {
  // Being local to the function, the list is built on first use and does not depend on
  // static-initialisation order.
  static std::vector<ExitRegistration> list;
  return list;
}

}  // namespace

std::optional<std::vector<GlobalInitializer>> globals_sequence(
    std::span<const InitializerBlock> blocks) {
  std::vector<GlobalInitializer> sequence;
  for (const InitializerBlock& block : blocks) {
    sequence.insert(sequence.end(), block.begin(), block.end());
  }
  // Sorting puts equal indices side by side, so comparing neighbours finds every duplicate: blocks
  // {5, 9} and {2, 5} become 2, 5, 5, 9.
  std::stable_sort(sequence.begin(), sequence.end(),
                   [](const GlobalInitializer& a, const GlobalInitializer& b) {
                     return a.index < b.index;
                   });
  for (size_t i = 0; i < sequence.size(); ++i) {
    if (sequence[i].construct == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "Global initializer %d has no routine",
                      sequence[i].index);
      return std::nullopt;
    }
    if (i > 0 && sequence[i].index == sequence[i - 1].index) {
      TITLE_LOG_ERROR(title_log_category(), "Two global initializers share index %d",
                      sequence[i].index);
      return std::nullopt;
    }
  }
  return sequence;
}

bool globals_construct(std::span<const InitializerBlock> blocks) {
  const std::optional<std::vector<GlobalInitializer>> sequence = globals_sequence(blocks);
  if (!sequence) return false;
  for (const GlobalInitializer& initializer : *sequence) initializer.construct();
  return true;
}

int globals_atexit(ExitRoutine routine, void* object) {
  ExitList().push_back({routine, object});
  return 0;
}

size_t globals_exit_count() { return ExitList().size(); }

void globals_run_exit_routines() {
  std::vector<ExitRegistration>& list = ExitList();
  // A routine may register another (as the C runtime allows); it then runs next.
  while (!list.empty()) {
    // The entry is copied and removed before the call because the routine may append to the list,
    // which can move its storage and would make a later pop_back drop the new entry.
    const ExitRegistration last = list.back();
    list.pop_back();
    if (last.routine != nullptr) last.routine(last.object);
  }
}

}  // namespace title
