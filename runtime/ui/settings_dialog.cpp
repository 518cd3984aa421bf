/*
 * Draws the registry's flags as editable rows and turns an edit into a SetFlag call, leaving the
 * outcome in one status line shared by edits and saves. Apply, Save and status take the drawer's
 * mutex for callers outside the drawing; OnDraw takes no lock itself and goes straight to the
 * Locked forms. The drawing keeps half-typed text in edits_ between frames, so the live value
 * cannot overwrite it.
 */
#include "runtime/ui/settings_dialog.h"

#include <imgui_stdlib.h>

#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/cvar.h"
#include "runtime/ui/settings_pages.h"

namespace zev::ui {

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path)
    : ImGuiDialog(drawer), config_path_(std::move(config_path)) {
  // In the body, so the members OnDraw reads are already built when the drawer learns of the
  // dialog.
  Attach();
}

// Detached here, not left to the base, while the members and the OnDraw override still exist.
SettingsDialog::~SettingsDialog() { Detach(); }

std::string SettingsDialog::status() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return status_;
}

bool SettingsDialog::Apply(const std::string& name, const std::string& value) {
  std::lock_guard lock(imgui_drawer()->mutex());
  return ApplyLocked(name, value);
}

bool SettingsDialog::Save() {
  std::lock_guard lock(imgui_drawer()->mutex());
  return SaveLocked();
}

bool SettingsDialog::ApplyLocked(const std::string& name, const std::string& value) {
  if (!cvar::SetFlag(name, value, cvar::Source::kRuntime)) {
    status_ = "Not accepted: " + name + " = '" + value + "'";
    return false;
  }
  status_ = "Set " + name + " = " + value;
  return true;
}

bool SettingsDialog::SaveLocked() {
  if (config_path_.empty()) {
    status_ = "No configuration file to save to";
    return false;
  }
  if (!cvar::SaveConfig(config_path_)) {
    status_ = "Could not save " + text::Quote(path_to_utf8(config_path_));
    return false;
  }
  status_ = "Saved " + text::Quote(path_to_utf8(config_path_));
  return true;
}

void SettingsDialog::OnDraw(ImGuiIO& io) {
  PlaceNextWindowOnFirstUse(io, 0.2f, 0.1f, 0.6f, 0.8f);
  // ImGui wants End even when Begin returns false for a collapsed window.
  if (!ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    return;
  }
  if (ImGui::Button("Save")) SaveLocked();
  ImGui::SameLine();
  ImGui::TextUnformatted(status_.c_str());
  ImGui::Separator();
  ImGui::BeginChild("flags");
  // ListFlags is sorted by category, then name.
  const std::vector<cvar::FlagEntry> flags = cvar::ListFlags();
  size_t i = 0;
  // One turn per category: the inner loop moves i past its rows. With categories "", "", "ui" the
  // first turn covers rows 0 and 1 under General and leaves i at 2.
  while (i < flags.size()) {
    const std::string category = flags[i].category.empty() ? "General" : flags[i].category;
    const bool open = ImGui::CollapsingHeader(category.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    for (; i < flags.size() && (flags[i].category.empty() ? "General" : flags[i].category) == category;
         ++i) {
      // Must not be a break: i would stay in the same category and the outer loop would never end.
      if (!open) continue;
      const cvar::FlagEntry& flag = flags[i];
      const std::string current = flag.getter ? flag.getter() : std::string();
      ImGui::PushID(flag.name.c_str());
      if (flag.type == cvar::kTypeBool) {
        bool value = current == "true";
        if (ImGui::Checkbox(flag.name.c_str(), &value)) {
          ApplyLocked(flag.name, value ? "true" : "false");
        }
      } else {
        auto it = edits_.find(flag.name);
        std::string& text = it != edits_.end() ? it->second : edits_[flag.name];
        // The iterator predates the insertion, so end() still means a new entry, which starts from
        // the live value.
        if (it == edits_.end()) text = current;
        ImGui::SetNextItemWidth(260.0f);
        if (ImGui::InputText(flag.name.c_str(), &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
          ApplyLocked(flag.name, text);
        }
        // Shows the live value again once the field is left.
        if (!ImGui::IsItemActive()) edits_.erase(flag.name);
      }
      if (flag.lifecycle == cvar::Lifecycle::kStartup) {
        ImGui::SameLine();
        ImGui::TextDisabled("(at start)");
      }
      if (!flag.help.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", flag.help.c_str());
      ImGui::PopID();
    }
  }
  DrawSettingsPages();
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace zev::ui
