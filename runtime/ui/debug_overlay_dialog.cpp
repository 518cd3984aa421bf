/*
 * Draws the frame time and a rate graph from stats given by a supplied source or, without one, by
 * timing its own draws. Own timings go into a fixed ring that is unrolled into a list, oldest
 * first, on each frame. The drawer's mutex guards the source and the last stats, since other
 * threads may replace or read them.
 */
#include "runtime/ui/debug_overlay_dialog.h"

#include <chrono>
#include <string>

namespace zev::ui {

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsSource source)
    : ImGuiDialog(drawer), source_(std::move(source)) {
  Attach();
}

DebugOverlayDialog::~DebugOverlayDialog() { Detach(); }

void DebugOverlayDialog::SetFrameStatsSource(FrameStatsSource source) {
  std::lock_guard lock(imgui_drawer()->mutex());
  source_ = std::move(source);
}

FrameStats DebugOverlayDialog::last_stats() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return last_stats_;
}

FrameStats DebugOverlayDialog::MeasureOwn() {
  using namespace std::chrono;
  const double now = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
  // The first call has no earlier time to compare with: it yields 0, which is reported but not
  // stored.
  const double delta = last_time_ > 0.0 ? now - last_time_ : 0.0;
  last_time_ = now;
  if (delta > 0.0) {
    history_[history_head_] = static_cast<float>(delta);
    history_head_ = (history_head_ + 1) % kHistory;
    if (history_count_ < kHistory) ++history_count_;
  }
  FrameStats stats;
  stats.frame_time_ms = delta;
  double total = 0.0;
  // Index of the oldest entry. Adding kHistory first keeps the unsigned subtraction from wrapping:
  // head 5 with 120 entries gives 5, head 3 with 3 entries gives 0.
  const size_t first = (history_head_ + kHistory - history_count_) % kHistory;
  for (size_t i = 0; i < history_count_; ++i) {
    const float ms = history_[(first + i) % kHistory];
    stats.recent_frame_ms.push_back(ms);
    total += ms;
  }
  // Frames divided by total time, not a mean of rates: 10 ms and 30 ms give 2000 / 40 = 50 fps.
  stats.frames_per_second =
      total > 0.0 ? 1000.0 * static_cast<double>(history_count_) / total : 0.0;
  return stats;
}

void DebugOverlayDialog::OnDraw(ImGuiIO& /*io*/) {
  last_stats_ = source_ ? source_() : MeasureOwn();
  ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  if (ImGui::Begin("Debug overlay", nullptr, kPassiveWindowFlags)) {
    ImGui::Text("Frame time: %.2f ms", last_stats_.frame_time_ms);
    ImGui::Text("Frame rate: %.1f fps", last_stats_.frames_per_second);
    const auto& ms = last_stats_.recent_frame_ms;
    if (!ms.empty()) {
      // The graph shows frames per second, so a hitch reads as a dip.
      std::vector<float> fps(ms.size());
      for (size_t i = 0; i < ms.size(); ++i) fps[i] = ms[i] > 0.0f ? 1000.0f / ms[i] : 0.0f;
      ImGui::PlotLines("##fps", fps.data(), static_cast<int>(fps.size()), 0, nullptr, 0.0f, 120.0f,
                       ImVec2(240.0f, 50.0f));
    }
  }
  ImGui::End();
}

}  // namespace zev::ui
