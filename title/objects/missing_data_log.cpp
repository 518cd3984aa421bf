#include "objects/missing_data_log.h"

#include "foundation/once_by_name.h"
#include "objects/game_log.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// Names come from the actors' constant tables, so a few slots suffice.
OnceByName<32> logged;

}  // namespace

void actor_log_missing_once(const char* what, const char* name, const char* fallback) {
  if (!logged.first_time(name)) return;
  TITLE_LOG_WARN(GameLog(), "%s '%s' is missing; %s", what, name, fallback);
}

}  // namespace title
