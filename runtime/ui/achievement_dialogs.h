// The achievement dialogs: the toast that pops up for a moment when an achievement is unlocked,
// and the overlay (F7, or the title's achievements screen) listing what was unlocked while it was
// open.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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

// B or Back on any of the four pads, counted on the frame it goes down: buttons already held when
// the state was made (the A that opened a screen) count only once released and pressed again.
struct PadClosePresses {
  using PadReader = std::function<uint16_t(uint32_t pad)>;
  explicit PadClosePresses(PadReader read_pad);
  // True when B or Back went down on some pad since the last call (false without a reader).
  bool Pressed();

 private:
  PadReader read_pad_;
  uint16_t held_[4] = {};
};

// Lists the achievements unlocked while it is open (newest last). The player closes it with B or
// Back on a pad, Escape, the window's close box or its Close button; on_close then runs (on the
// presenting thread, once) and the owner destroys the dialog on the UI thread.
class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* imgui_drawer, ImmediateDrawer* immediate_drawer,
                            Runtime* runtime, system::AchievementManager* manager,
                            std::function<void()> on_close = {},
                            PadClosePresses::PadReader read_pad = {});
  ~AchievementsOverlayDialog() override;

  std::vector<system::AchievementEvent> unlocked() const;
  // The player asked to close it (on_close has run).
  bool close_requested() const { return close_requested_; }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  system::AchievementManager* manager_;
  uint64_t callback_id_ = 0;
  std::vector<system::AchievementEvent> unlocked_;
  std::function<void()> on_close_;
  PadClosePresses pads_;
  bool close_requested_ = false;
};

}  // namespace zev::ui
