#include "runtime/online/signin_screen.h"

#include <mutex>

#include "runtime/kernel/kernel_types.h"
#include "runtime/logging/logging.h"
#include "runtime/online/notify.h"
#include "runtime/online/online_log.h"
#include "runtime/online/online_service.h"
#include "runtime/online/signin_ui.h"

namespace zev::online {

namespace {

std::mutex opener_mutex;
std::function<bool()> signin_opener;

}  // namespace

void SetSigninScreenOpener(std::function<bool()> opener) {
  std::lock_guard lock(opener_mutex);
  signin_opener = std::move(opener);
}

void ReportSystemScreen(bool shown) {
  if (OnlineService* service = ActiveService()) {
    service->RaiseNotification(kernel::kNotifySystemUi, shown ? 1 : 0);
  }
}

}  // namespace zev::online

namespace zev::kernel {

uint32_t XShowSigninUI(uint32_t panes, uint32_t flags) {
  std::function<bool()> opener;
  {
    std::lock_guard lock(online::opener_mutex);
    opener = online::signin_opener;
  }
  ZEV_LOG_DEBUG(online::OnlineLogCategory(), "XShowSigninUI({}, {})", panes, flags);
  if (!opener || !opener()) return kErrorFunctionFailed;
  return 0;
}

}  // namespace zev::kernel
