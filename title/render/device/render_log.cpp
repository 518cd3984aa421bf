#include "render/device/render_log.h"

#include "runtime/logging/logging.h"

namespace title {

uint16_t render_log_category() {
  static const uint16_t id = zev::RegisterLogCategory("render");
  return id;
}

}  // namespace title
