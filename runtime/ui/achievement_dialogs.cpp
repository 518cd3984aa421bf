#include "runtime/ui/achievement_dialogs.h"

#include <chrono>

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
    : AchievementNotificationDialog(imgui_drawer) {}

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

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* imgui_drawer,
                                                     ImmediateDrawer* /*immediate_drawer*/,
                                                     Runtime* /*runtime*/,
                                                     system::AchievementManager* manager)
    : ImGuiDialog(imgui_drawer), manager_(manager) {
  if (manager_) {
    callback_id_ =
        manager_->RegisterNotificationCallback([this](const system::AchievementEvent& event) {
          std::lock_guard lock(this->imgui_drawer()->mutex());
          unlocked_.push_back(event);
        });
  }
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
  PlaceNextWindowOnFirstUse(io, 0.6f, 0.1f, 0.35f, 0.4f);
  if (ImGui::Begin("Achievements", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    if (unlocked_.empty()) {
      ImGui::TextDisabled("No achievement unlocked since this overlay opened.");
    }
    for (const auto& event : unlocked_) {
      ImGui::TextColored(imgui_drawer()->runtime_style().accent_color, "%s", event.name.c_str());
      if (!event.description.empty()) ImGui::TextWrapped("%s", event.description.c_str());
      ImGui::Separator();
    }
  }
  ImGui::End();
}

}  // namespace zev::ui
