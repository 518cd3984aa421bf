// A local online service over a fresh user data root, made the active one for the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/online/online_service.h"
#include "tests/support/e2e.h"

namespace prismora::test {

class ServiceFixture {
 public:
  explicit ServiceFixture(zev::online::OnlineServiceOptions options = {}) {
    if (options.system_user_name.empty()) options.system_user_name = "Tester";
    Start(std::move(options));
  }
  ~ServiceFixture() { Stop(); }

  // Starts (again) over the same folder, as a new run would: the options' folder, or dir when
  // they name none.
  void Start(zev::online::OnlineServiceOptions options) {
    Stop();
    if (options.user_data_root.empty()) options.user_data_root = dir.path();
    options_ = options;
    service = std::make_unique<zev::online::OnlineService>(std::move(options));
    zev::online::SetActiveService(service.get());
  }
  void Restart() { Start(options_); }
  void Stop() {
    zev::online::SetActiveService(nullptr);
    service.reset();
  }
  // Presents until the record completes (at most `limit` presents); the presents it took.
  int PresentUntilDone(const zev::kernel::XOVERLAPPED& ov, int limit = 100) {
    int n = 0;
    while (ov.InternalLow.load() == zev::kernel::kErrorIoPending && n < limit) {
      service->FinishFileWork();
      service->OnPresent();
      ++n;
    }
    return n;
  }

  TempDir dir;
  std::unique_ptr<zev::online::OnlineService> service;

 private:
  zev::online::OnlineServiceOptions options_;
};

}  // namespace prismora::test
