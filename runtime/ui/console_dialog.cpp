/*
 * Shows a filtered copy of a log sink's lines in a scrolling window. Each drawn frame first brings
 * that copy up to date, then lays out the level picker and the lines, so a level picked there
 * takes effect at the next frame's refresh. The public calls take the drawer's mutex to reach the
 * filter and the copy; the drawer already holds it while drawing.
 */
#include "runtime/ui/console_dialog.h"

#include <algorithm>

namespace zev::ui {
namespace {

constexpr const char* kLevelNames[] = {"trace", "debug", "info", "warn", "error", "critical"};

}  // namespace

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
    : ImGuiDialog(drawer), sink_(std::move(sink)) {
  Attach();
}

// Detaches here because the base destructor would do so only after this class's members, which a
// frame may be reading, are gone.
ConsoleDialog::~ConsoleDialog() { Detach(); }

void ConsoleDialog::SetMinimumLevel(int level) {
  std::lock_guard lock(imgui_drawer()->mutex());
  // Keeps the level a valid index into kLevelNames: 9 becomes 5, -2 becomes 0.
  minimum_level_ = std::clamp(level, 0, 5);
}

int ConsoleDialog::minimum_level() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return minimum_level_;
}

std::vector<std::string> ConsoleDialog::VisibleLines() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  std::vector<std::string> out;
  out.reserve(visible_.size());
  for (const auto& e : visible_) out.push_back(e.text);
  return out;
}

void ConsoleDialog::Refresh() {
  if (!sink_) return;
  // Copying the ring costs; do it only when lines arrived or the filter changed.
  const uint64_t sequence = sink_->sequence();
  // The initial shown level, -1, matches no filter level, so the first call gets past this check.
  if (sequence == shown_sequence_ && minimum_level_ == shown_level_) return;
  LogCaptureSink::Snapshot snap = sink_->Read();
  visible_.clear();
  for (auto& line : snap.lines) {
    if (line.level >= minimum_level_) visible_.push_back(std::move(line));
  }
  shown_sequence_ = snap.sequence;
  shown_level_ = minimum_level_;
  scroll_to_bottom_ = true;
}

void ConsoleDialog::OnDraw(ImGuiIO& io) {
  Refresh();
  PlaceNextWindowOnFirstUse(io, 0.05f, 0.45f, 0.9f, 0.5f);
  if (ImGui::Begin("Console", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::SetNextItemWidth(120.0f);
    ImGui::Combo("Minimum level", &minimum_level_, kLevelNames, IM_ARRAYSIZE(kLevelNames));
    ImGui::SameLine();
    ImGui::Text("%zu lines", visible_.size());
    ImGui::Separator();
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    const ImGuiRuntimeStyle& rs = imgui_drawer()->runtime_style();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(visible_.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const auto& line = visible_[static_cast<size_t>(i)];
        if (line.level >= 4) {
          ImGui::TextColored(rs.error_color, "%s", line.text.c_str());
        } else if (line.level == 3) {
          ImGui::TextColored(rs.warning_color, "%s", line.text.c_str());
        } else {
          ImGui::TextUnformatted(line.text.c_str());
        }
      }
    }
    // Newest at the bottom: follow new lines unless the reader scrolled up.
    if (scroll_to_bottom_ && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f) {
      // ImGui's scroll maximum still comes from the previous frame's content here, so a view that
      // was at the bottom passes the test even though new lines have just been added.
      ImGui::SetScrollHereY(1.0f);
    }
    scroll_to_bottom_ = false;
    ImGui::EndChild();
  }
  ImGui::End();
}

}  // namespace zev::ui
