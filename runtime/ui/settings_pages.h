// Pages that other parts of the program add to the settings overlay, beside the flags: rows of
// name, type, value and range that the overlay lists and edits by name. The title's "Tunables"
// page (its named variables) is one. The overlay only reads rows and hands edits back; the page's
// owner applies them on its own thread and reports refusals.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zev::ui {

struct SettingsPageRow {
  std::string name;
  std::string type;   // shown as given; "flag" rows get a checkbox (value "1" or "0")
  std::string value;
  std::string range;  // empty: none
  bool editable = true;
};

struct SettingsPage {
  std::string title;
  // Every callable may be called from the UI thread at any time.
  std::function<std::vector<SettingsPageRow>()> rows;
  std::function<void(std::string name, std::string value)> set;
  std::function<std::vector<std::string>()> take_errors;  // refusals since the last call
};

// Adds the page for the rest of the run. Any thread.
void AddSettingsPage(SettingsPage page);

// Draws every added page as a collapsible section. UI thread, inside the overlay's ImGui window.
void DrawSettingsPages();

}  // namespace zev::ui
