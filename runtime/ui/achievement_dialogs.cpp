#include "runtime/ui/achievement_dialogs.h"

#include <chrono>
#include <utility>

#include "runtime/kernel/xinput.h"

namespace zev::ui {
namespace {

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* imgui_drawer,
                                               ImmediateDrawer* /*immediate_drawer*/,
                                               Runtime* /*runtime*/)
    : AchievementNotificationDialog(imgui_drawer) {
  Attach();
}

AchievementToastDialog::~AchievementToastDialog() { Detach(); }

void AchievementToastDialog::Show(const system::AchievementEvent& event) {
  std::lock_guard lock(imgui_drawer()->mutex());
  queue_.push_back(event);
}

size_t AchievementToastDialog::pending() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return queue_.size();
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  if (queue_.empty()) return;
  const double now = NowSeconds();
  if (shown_since_ == 0.0) shown_since_ = now;
  if (now - shown_since_ >= kShowSeconds) {
    queue_.pop_front();
    shown_since_ = queue_.empty() ? 0.0 : now;
    if (queue_.empty()) return;
  }
  const system::AchievementEvent& event = queue_.front();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 20.0f, io.DisplaySize.y - 20.0f),
                          ImGuiCond_Always, ImVec2(1.0f, 1.0f));
  ImGui::SetNextWindowBgAlpha(0.85f);
  if (ImGui::Begin("Achievement unlocked", nullptr, kPassiveWindowFlags)) {
    ImGui::TextColored(imgui_drawer()->runtime_style().accent_color, "Achievement unlocked");
    ImGui::TextUnformatted(event.name.c_str());
    if (!event.description.empty()) ImGui::TextDisabled("%s", event.description.c_str());
  }
  ImGui::End();
}

PadClosePresses::PadClosePresses(PadReader read_pad) : read_pad_(std::move(read_pad)) {
  if (!read_pad_) return;
  for (uint32_t pad = 0; pad < 4; ++pad) held_[pad] = read_pad_(pad);
}

bool PadClosePresses::Pressed() {
  if (!read_pad_) return false;
  bool pressed = false;
  for (uint32_t pad = 0; pad < 4; ++pad) {
    const uint16_t buttons = read_pad_(pad);
    const uint16_t down = static_cast<uint16_t>(buttons & ~held_[pad]);
    held_[pad] = buttons;
    pressed = pressed || (down & (kernel::kXInputB | kernel::kXInputBack)) != 0;
  }
  return pressed;
}

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* imgui_drawer,
                                                     ImmediateDrawer* /*immediate_drawer*/,
                                                     Runtime* /*runtime*/,
                                                     system::AchievementManager* manager,
                                                     std::function<void()> on_close,
                                                     PadClosePresses::PadReader read_pad)
    : ImGuiDialog(imgui_drawer),
      manager_(manager),
      on_close_(std::move(on_close)),
      pads_(std::move(read_pad)) {
  if (manager_) {
    callback_id_ =
        manager_->RegisterNotificationCallback([this](const system::AchievementEvent& event) {
          std::lock_guard lock(this->imgui_drawer()->mutex());
          unlocked_.push_back(event);
        });
  }
  Attach();
}

AchievementsOverlayDialog::~AchievementsOverlayDialog() {
  // Unregister first: after it returns the callback cannot run on a dialog being destroyed.
  if (manager_) manager_->UnregisterCallback(callback_id_);
  Detach();
}

std::vector<system::AchievementEvent> AchievementsOverlayDialog::unlocked() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return unlocked_;
}

void AchievementsOverlayDialog::OnDraw(ImGuiIO& io) {
  if (close_requested_) return;  // closed: nothing more shows until the owner destroys it
  // Read every frame, so a press made while the window is folded away still closes it.
  bool open = !pads_.Pressed() && !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  PlaceNextWindowOnFirstUse(io, 0.6f, 0.1f, 0.35f, 0.4f);
  if (ImGui::Begin("Achievements", &open,
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    if (unlocked_.empty()) {
      ImGui::TextDisabled("No achievement unlocked since this overlay opened.");
    }
    for (const auto& event : unlocked_) {
      ImGui::TextColored(imgui_drawer()->runtime_style().accent_color, "%s", event.name.c_str());
      if (!event.description.empty()) ImGui::TextWrapped("%s", event.description.c_str());
      ImGui::Separator();
    }
    ImGui::TextDisabled("B, Back or Escape closes this.");
    if (ImGui::Button("Close")) open = false;
  }
  ImGui::End();
  if (!open) {
    close_requested_ = true;
    if (on_close_) on_close_();
  }
}

}  // namespace zev::ui
