// The "ui" log category of the window, overlays and screenshots.
#pragma once

#include <cstdint>

#include "runtime/logging/logging.h"

namespace zev::ui {

inline uint16_t UiLogCategory() {
  static const uint16_t id = RegisterLogCategory("ui");
  return id;
}

}  // namespace zev::ui
