/*
 * Holds a process-wide list of pages and draws them, pulling rows afresh from an open page and
 * passing edits to its set callable. One mutex covers adding and drawing, and it stays held while
 * a page's callables run, so none of them may call back into AddSettingsPage or DrawSettingsPages.
 */
#include "runtime/ui/settings_pages.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <map>
#include <mutex>
#include <utility>

namespace zev::ui {

namespace {

struct PageState {
  SettingsPage page;
  std::map<std::string, std::string> edits;  // text being edited, by row name (UI thread)
  std::string status;                        // the latest refusal (UI thread)
};

std::mutex pages_mutex;
// Built on first use, so a page can be added during static initialisation. Both callers hold
// pages_mutex.
std::vector<PageState>& Pages() {
  static std::vector<PageState> pages;
  return pages;
}

void DrawPage(PageState& state) {
  SettingsPage& page = state.page;
  if (!ImGui::CollapsingHeader(page.title.c_str())) return;
  if (page.take_errors) {
    // The last refusal of the batch wins and stays shown until a later one replaces it.
    for (std::string& error : page.take_errors()) state.status = std::move(error);
  }
  if (!state.status.empty()) ImGui::TextWrapped("%s", state.status.c_str());
  const std::vector<SettingsPageRow> rows = page.rows ? page.rows() : std::vector<SettingsPageRow>{};
  if (rows.empty()) ImGui::TextDisabled("(nothing yet)");
  // Scopes the row IDs by title, so equal row names on two pages do not share widget state.
  ImGui::PushID(page.title.c_str());
  for (const SettingsPageRow& row : rows) {
    ImGui::PushID(row.name.c_str());
    // A page without a set callable is read-only, whatever its rows say.
    if (!row.editable || !page.set) {
      ImGui::Text("%s = %s", row.name.c_str(), row.value.c_str());
    } else if (row.type == "flag") {
      bool value = row.value == "1";
      if (ImGui::Checkbox(row.name.c_str(), &value)) page.set(row.name, value ? "1" : "0");
    } else {
      auto it = state.edits.find(row.name);
      std::string& text = it != state.edits.end() ? it->second : state.edits[row.name];
      // A new entry starts from the live value; an existing one keeps what was typed.
      if (it == state.edits.end()) text = row.value;
      ImGui::SetNextItemWidth(260.0f);
      if (ImGui::InputText(row.name.c_str(), &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
        page.set(row.name, text);
      }
      // Shows the live value again once the field is left.
      if (!ImGui::IsItemActive()) state.edits.erase(row.name);
    }
    ImGui::SameLine();
    if (row.range.empty()) {
      ImGui::TextDisabled("%s", row.type.c_str());
    } else {
      ImGui::TextDisabled("%s, %s", row.type.c_str(), row.range.c_str());
    }
    ImGui::PopID();
  }
  ImGui::PopID();
}

}  // namespace

void AddSettingsPage(SettingsPage page) {
  std::lock_guard lock(pages_mutex);
  Pages().push_back(PageState{std::move(page), {}, {}});
}

void DrawSettingsPages() {
  std::lock_guard lock(pages_mutex);
  for (PageState& state : Pages()) DrawPage(state);
}

}  // namespace zev::ui
