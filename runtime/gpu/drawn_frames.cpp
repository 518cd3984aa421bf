#include "runtime/gpu/drawn_frames.h"

#include <utility>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/ui/screenshot.h"

namespace zev::gpu {

DrawnFramePlan::DrawnFramePlan(std::set<uint64_t> screenshots, uint64_t history)
    : every_frame_(false), screenshots_(std::move(screenshots)), history_(history) {}

DrawnFramePlan DrawnFramePlan::FromFlags() {
  if (!cvars::draw_only_screenshot_frames) return {};
  // The screenshot taker reports bad entries; this reading stays quiet.
  return DrawnFramePlan(ui::ParseFrameList(cvars::screenshot_frames, /*report_errors=*/false),
                        cvars::screenshot_history_frames);
}

bool DrawnFramePlan::Draws(uint64_t frame) const {
  if (every_frame_) return true;
  // The first screenshot at or after this frame decides.
  const auto next = screenshots_.lower_bound(frame);
  return next != screenshots_.end() && *next - frame <= history_;
}

}  // namespace zev::gpu
