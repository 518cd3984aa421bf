// The achievement dialogs: the toast that pops up for a moment when an achievement is unlocked,
// and the overlay (F7) listing what was unlocked while it was open.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/online/achievement_manager.h"
#include "runtime/ui/imgui_drawer.h"

namespace zev {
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

// Shows each event for kShowSeconds in the lower right corner, one after another. Never takes
// focus or input, so it does not keep input from the title.
class AchievementToastDialog final : public AchievementNotificationDialog {
 public:
  static constexpr double kShowSeconds = 4.0;

  AchievementToastDialog(ImGuiDrawer* imgui_drawer, ImmediateDrawer* immediate_drawer,
                         Runtime* runtime);
  ~AchievementToastDialog() override;

  void Show(const system::AchievementEvent& event) override;
  // Events waiting or on screen.
  size_t pending() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::deque<system::AchievementEvent> queue_;
  double shown_since_ = 0.0;  // when the front event appeared; 0 while none is up
};

// Lists the achievements unlocked while it is open (newest last).
class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* imgui_drawer, ImmediateDrawer* immediate_drawer,
                            Runtime* runtime, system::AchievementManager* manager);
  ~AchievementsOverlayDialog() override;

  std::vector<system::AchievementEvent> unlocked() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  system::AchievementManager* manager_;
  uint64_t callback_id_ = 0;
  std::vector<system::AchievementEvent> unlocked_;
};

}  // namespace zev::ui
