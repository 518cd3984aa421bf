/*
 * Registers the category on the first call and reuses its id.
 */
#include "objects/game_log.h"

#include "runtime/kernel/log.h"

namespace title {

uint16_t game_log_category() {
  static const uint16_t id = zev::kernel::LogCategory("game");
  return id;
}

}  // namespace title
