// The achievement dialogs: the toast that pops up for a moment when an achievement is unlocked,
// and the achievements screen (F7, or the title's XShowAchievementsUI) listing the title's
// achievements, locked or unlocked.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/online/achievement_manager.h"
#include "runtime/ui/imgui_drawer.h"
#include "runtime/ui/system_screen_dialog.h"

namespace zev::core {
class Runtime;
}

namespace zev::ui {

class ImmediateDrawer;

// A dialog that can be told of achievement events.
class AchievementNotificationDialog : public ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  // Queues the event for display. Any thread (the runtime delivers events on the title's).
  virtual void Show(const system::AchievementEvent& event) = 0;
};

// Shows each event for kShowSeconds in the lower right corner, one after another, in the look
// (the achievement named as the look names it). Never takes focus or input, so it does not keep
// input from the title.
class AchievementToastDialog final : public AchievementNotificationDialog {
 public:
  static constexpr double kShowSeconds = 4.0;

  AchievementToastDialog(ImGuiDrawer* imgui_drawer, ImmediateDrawer* immediate_drawer,
                         core::Runtime* runtime, std::shared_ptr<const SystemScreenLook> look = {});
  // The name the toast shows for an event: the look's name of its achievement, else the
  // event's own.
  static std::string NameOf(const SystemScreenLook& look, const system::AchievementEvent& event);
  ~AchievementToastDialog() override;

  void Show(const system::AchievementEvent& event) override;
  // Events waiting or on screen.
  size_t pending() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::deque<system::AchievementEvent> queue_;
  double shown_since_ = 0.0;  // when the front event appeared; 0 while none is up
  std::shared_ptr<const SystemScreenLook> look_;
};

// The title's achievements, each locked or unlocked with the date it was unlocked: the player's
// awards come from `read_awards` (achievement id -> seconds since 1970) when the screen opens and
// again at each award the manager announces while it is open. Up and down move through the list.
// The player closes it with B or Back on a pad or Escape (on their release); the presses typed
// after go to the title (pads.hand_on), on_close then runs (on the presenting thread, once) and
// the owner destroys the dialog on the UI thread.
class AchievementsOverlayDialog final : public SystemScreenDialog {
 public:
  using AwardReader = std::function<std::map<uint32_t, int64_t>()>;

  AchievementsOverlayDialog(ImGuiDrawer* imgui_drawer, system::AchievementManager* manager,
                            std::shared_ptr<const SystemScreenLook> look, AwardReader read_awards,
                            std::function<void()> on_close = {}, ScreenPads pads = {});
  ~AchievementsOverlayDialog() override;

  // The awards announced while it was open (newest last).
  std::vector<system::AchievementEvent> unlocked() const;
  // A row of the list: the achievement, and its unlock time (0: locked).
  struct Row {
    AchievementText text;
    int64_t unlocked_at = 0;
  };
  std::vector<Row> rows() const;
  using SystemScreenDialog::close_requested;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  void ReadAwards();  // under the drawer's lock
  std::vector<Row> RowsLocked() const;

  system::AchievementManager* manager_;
  uint64_t callback_id_ = 0;
  AwardReader read_awards_;
  std::vector<system::AchievementEvent> unlocked_;
  std::map<uint32_t, int64_t> awards_;
  bool awards_stale_ = true;
  int selected_ = 0;
};

}  // namespace zev::ui
