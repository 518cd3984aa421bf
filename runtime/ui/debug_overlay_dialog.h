// The debug overlay: frame time and a frame-rate graph in a corner of the window. It never takes
// focus or input.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/ui/imgui_drawer.h"

namespace zev::ui {

// Frame timing as a source reports it.
struct FrameStats {
  double frame_time_ms = 0.0;          // the last frame
  double frames_per_second = 0.0;      // averaged over the recent frames
  std::vector<float> recent_frame_ms;  // oldest first
};
using FrameStatsSource = std::function<FrameStats()>;

class DebugOverlayDialog final : public ImGuiDialog {
 public:
  static constexpr size_t kHistory = 120;

  // With an empty source the overlay times the presents it is drawn in.
  DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsSource source);
  ~DebugOverlayDialog() override;

  // Replaces the source; empty returns to timing the presents. Any thread.
  void SetFrameStatsSource(FrameStatsSource source);

  // The stats shown in the last drawn frame.
  FrameStats last_stats() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  FrameStats MeasureOwn();

  FrameStatsSource source_;
  std::array<float, kHistory> history_{};
  size_t history_count_ = 0;
  size_t history_head_ = 0;
  double last_time_ = 0.0;
  FrameStats last_stats_;
};

}  // namespace zev::ui
