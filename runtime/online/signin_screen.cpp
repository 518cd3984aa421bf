/*
 * Connects the title's calls for system screens to whatever routines have been registered to open
 * them, and tells the title when something covers it. Openers are stored under one mutex and run
 * outside it. A separate mutex guards the count of what is in front, in which a lost window focus
 * counts as one more screen.
 */
#include "runtime/online/signin_screen.h"

#include <mutex>

#include "runtime/kernel/kernel_types.h"
#include "runtime/logging/logging.h"
#include "runtime/online/notify.h"
#include "runtime/online/online_log.h"
#include "runtime/online/online_service.h"
#include "runtime/online/signin_ui.h"
#include "runtime/online/achievements_ui.h"

namespace zev::online {

namespace {

std::mutex opener_mutex;
std::function<bool()> signin_opener;
std::function<bool(uint32_t)> achievements_opener;
std::function<bool(const GamerCard&)> gamer_card_opener;

// The slot is passed by reference but read only under the lock. The opener runs on a copy with the
// lock released, so it may itself register an opener without deadlocking.
uint32_t OpenScreen(const std::function<bool()>& slot) {
  std::function<bool()> opener;
  {
    std::lock_guard lock(opener_mutex);
    opener = slot;
  }
  if (!opener || !opener()) return kernel::kErrorFunctionFailed;
  return 0;
}

}  // namespace

void SetSigninScreenOpener(std::function<bool()> opener) {
  std::lock_guard lock(opener_mutex);
  signin_opener = std::move(opener);
}

void SetAchievementsScreenOpener(std::function<bool(uint32_t user)> opener) {
  std::lock_guard lock(opener_mutex);
  achievements_opener = std::move(opener);
}

void SetGamerCardScreenOpener(std::function<bool(const GamerCard& card)> opener) {
  std::lock_guard lock(opener_mutex);
  gamer_card_opener = std::move(opener);
}

bool OpenGamerCardScreen(const GamerCard& card) {
  std::function<bool(const GamerCard&)> opener;
  {
    std::lock_guard lock(opener_mutex);
    opener = gamer_card_opener;
  }
  return opener && opener(card);
}

namespace {

// What is in front of the title now: open screens and overlays, and the lost focus. The title
// hears "shown" when the first comes up and "closed" when the last goes, so one closing while
// another is still up does not resume a paused game under it.
std::mutex shown_mutex;
int shown_count = 0;
bool focus_lost = false;

}  // namespace

// Only the changes 0 to 1 and 1 to 0 are announced. Two shows and two closes take the count
// through 1, 2, 1, 0 and raise two notifications. A close at count 0 is ignored.
void ReportSystemScreen(bool shown) {
  bool changed = false;
  {
    std::lock_guard lock(shown_mutex);
    if (shown) {
      changed = shown_count++ == 0;
    } else if (shown_count > 0) {
      changed = --shown_count == 0;
    }
  }
  // The notification is raised after the lock is released; without an active service the count
  // still changes but nothing is raised.
  if (!changed) return;
  if (OnlineService* service = ActiveService()) {
    service->RaiseNotification(kernel::kNotifySystemUi, shown ? 1 : 0);
  }
}

void ReportWindowFocus(bool focused) {
  {
    std::lock_guard lock(shown_mutex);
    // Dropping repeats keeps shows and closes paired, so focus adds at most one to the count.
    if (focus_lost == !focused) return;
    focus_lost = !focused;
  }
  // Called outside the block above because ReportSystemScreen takes the same non-recursive mutex.
  ReportSystemScreen(!focused);
}

}  // namespace zev::online

namespace zev::kernel {

// The arguments are only logged; a missing opener and one that answers false give the same error.
uint32_t XShowSigninUI(uint32_t panes, uint32_t flags) {
  ZEV_LOG_DEBUG(online::OnlineLogCategory(), "XShowSigninUI({}, {})", panes, flags);
  return online::OpenScreen(online::signin_opener);
}

uint32_t XShowAchievementsUI(uint32_t user_index) {
  ZEV_LOG_DEBUG(online::OnlineLogCategory(), "XShowAchievementsUI({})", user_index);
  std::function<bool(uint32_t)> opener;
  {
    std::lock_guard lock(online::opener_mutex);
    opener = online::achievements_opener;
  }
  // The index is checked first, so an opener never sees a user outside the range.
  if (user_index >= kMaxUsers || !opener || !opener(user_index)) return kErrorFunctionFailed;
  return 0;
}

}  // namespace zev::kernel
