/*
 * Looks up the "render" log category on first use and returns the stored id afterwards.
 */
#include "render/device/render_log.h"

#include "runtime/kernel/log.h"

namespace title {

uint16_t render_log_category() {
  static const uint16_t id = zev::kernel::LogCategory("render");
  return id;
}

}  // namespace title
