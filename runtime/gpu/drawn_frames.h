// Which presented frames the device really draws. Normally every one. With the test hook
// draw_only_screenshot_frames, only the frames a screenshot is taken of and, before each, the
// frames its picture still depends on: the title keeps images from frame to frame (the background
// light map is warped and mixed back into itself each frame, the final mix keeps some of the last
// image), so a faithful picture needs that history drawn. Every other frame still runs the whole
// title, but its draws, clears, resolves and present reach no back end.
#pragma once

#include <cstdint>
#include <set>

namespace zev::gpu {

// Frames drawn before each screenshot frame (the default of the screenshot_history_frames flag,
// which a test that does not read the background's light may lower). The light map keeps 0.95 of itself each frame, so an
// old frame's light takes hundreds of frames to fall below the 8-bit output's step. Measured on a
// mode-0 game: with 60 frames of history a screenshot differs from the fully drawn one by up to
// 150 steps, with 150 by 2, with 300 not at all.
inline constexpr uint64_t kScreenshotHistoryFrames = 300;

class DrawnFramePlan {
 public:
  // Draws every frame.
  DrawnFramePlan() = default;
  // Draws only each frame of `screenshots` and the `history` frames before it.
  DrawnFramePlan(std::set<uint64_t> screenshots, uint64_t history);

  // From the draw_only_screenshot_frames, screenshot_frames and screenshot_history_frames flags.
  static DrawnFramePlan FromFlags();

  // Whether presented frame `frame` (the first is 1) is drawn.
  bool Draws(uint64_t frame) const;

 private:
  bool every_frame_ = true;
  std::set<uint64_t> screenshots_;
  uint64_t history_ = 0;
};

}  // namespace zev::gpu
