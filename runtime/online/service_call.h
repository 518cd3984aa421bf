// Inside the local online service: one asynchronous call on its way from the caller through the
// service thread's work to its publication at a present.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/online/online_service.h"

namespace zev::online {

struct OnlineService::Call {
  kernel::XOVERLAPPED* overlapped = nullptr;
  uint64_t due = 0;
  uint32_t status = 0;
  uint32_t extended = 0;
  uint32_t items = 0;
  std::function<void(Call&)> work;
  std::function<void(Call&)> deliver;
  std::vector<std::pair<uint32_t, SettingValue>> read;  // {source, value} per setting read
};

}  // namespace zev::online
