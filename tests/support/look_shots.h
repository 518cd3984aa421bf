// Screenshots of a run of the real program (or the world harness) for look tests: only the
// frames asked for are drawn (the software rasteriser is slow), each read back as FramePixels.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "tests/support/frame_pixels.h"

namespace prismora::test {

struct Shots {
  RunResult run;
  std::map<int, FramePixels> frames;  // every frame asked for; empty() when it was not written
};

inline constexpr uint32_t kShotWidth = 1280;
inline constexpr uint32_t kShotHeight = 720;

// The program's default of the frames drawn before each screenshot (--screenshot_history_frames),
// which leaves the picture as a run drawing every frame leaves it.
inline constexpr int kFullShotHistory = 300;

// How many frames a run drawing only `frames` (ascending) and `history` frames before each draws.
inline int DrawnFrames(const std::vector<int>& frames, int history) {
  int drawn = 0, next = 1;  // the first frame not yet counted
  for (int f : frames) {
    const int from = std::max(next, f - history);
    if (f >= from) drawn += f - from + 1;
    next = std::max(next, f + 1);
  }
  return drawn;
}

// Runs the program (the harness when `harness`) with `args`, drawing only `frames` (ascending)
// into `dir`/`name` and exiting after the last. Each shot draws `history` frames before it: the
// full history unless the checks read nothing of the background's light, which builds up over
// hundreds of frames (a short history leaves it dimmer).
inline Shots RunShots(const TempDir& dir, const std::string& name, std::vector<std::string> args,
                      const std::vector<int>& frames, bool harness = false,
                      int history = kFullShotHistory) {
  RunOptions options;
  if (harness) options.program = WORLD_HARNESS_EXE;
  // The guard follows the frames drawn (the rest run undrawn).
  options.timeout = DrawingRunTimeout(DrawnFrames(frames, history), frames.back());
  std::string list;
  for (int f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
  const auto folder = dir / name;
  args.insert(args.end(), {"--frame_pacing=false", "--virtual_clock=true",
                           "--draw_only_screenshot_frames=true", "--screenshot_frames=" + list,
                           "--screenshot_history_frames=" + std::to_string(history),
                           "--exit_after_frames=" + std::to_string(frames.back() + 1),
                           "--screenshot_dir=" + folder.string()});
  options.args = args;
  Shots shots{RunProgram(options), {}};
  EXPECT_FALSE(shots.run.timed_out) << name << ": " << shots.run.Describe();
  for (int f : frames) {
    char file[32];
    std::snprintf(file, sizeof(file), "frame-%06d.png", f);
    shots.frames.emplace(f, FramePixels(ReadFile(folder / file), kShotWidth, kShotHeight));
  }
  return shots;
}

}  // namespace prismora::test
