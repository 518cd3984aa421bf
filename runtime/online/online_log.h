// The local online service's log category.
#pragma once

#include <cstdint>

namespace zev::online {

uint16_t OnlineLogCategory();

}  // namespace zev::online
