// The settings overlay: every flag of the registry, grouped by category, edited live (through
// zev::cvar::SetFlag, so change callbacks apply at once) and saved to the configuration file.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "runtime/ui/imgui_drawer.h"

namespace zev::ui {

class SettingsDialog final : public ImGuiDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path);
  ~SettingsDialog() override;

  // Sets a flag as an edit in the dialog does; false (and the reason kept for the dialog's status
  // line) when the registry refuses the text.
  bool Apply(const std::string& name, const std::string& value);
  // Writes the flags that differ from their defaults into the configuration file.
  bool Save();

  const std::filesystem::path& config_path() const { return config_path_; }
  std::string status() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  bool ApplyLocked(const std::string& name, const std::string& value);
  bool SaveLocked();

  std::filesystem::path config_path_;
  // Text being edited, by flag name; an entry exists while its field has focus or was changed.
  std::map<std::string, std::string> edits_;
  std::string status_;
};

}  // namespace zev::ui
