// Screenshots of a run of the real program (or the world harness) for look tests: only the
// frames asked for are drawn (the software rasteriser is slow), each read back as FramePixels.
#pragma once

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

// Runs the program (the harness when `harness`) with `args`, drawing only `frames` (ascending)
// into `dir`/`name` and exiting after the last.
inline Shots RunShots(const TempDir& dir, const std::string& name, std::vector<std::string> args,
                      const std::vector<int>& frames, bool harness = false) {
  RunOptions options;
  if (harness) options.program = WORLD_HARNESS_EXE;
  // A hang guard sized for the ci build on a loaded machine, where software drawing takes ten
  // seconds a frame; unoptimised builds take their work factor longer.
  options.timeout = std::chrono::seconds(900) * kBuildWorkFactor;
  std::string list;
  for (int f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
  const auto folder = dir / name;
  args.insert(args.end(), {"--frame_pacing=false", "--virtual_clock=true",
                           "--draw_only_screenshot_frames=true", "--screenshot_frames=" + list,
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
