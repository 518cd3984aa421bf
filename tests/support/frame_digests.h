// Frame digests of a run of the real program (its --gpu_frame_digest_file): one line per presented
// frame, "<frame> <digest of every call the graphics back end received>". Repeatability tests
// compare two runs' lines: equal lines mean the same pictures on a deterministic rasteriser, so the
// runs can use the null device and check every frame instead of a few software-drawn screenshots.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/e2e.h"

namespace prismora::test {

// The flags that make a run draw nothing and write its frame digests to `file`.
inline std::vector<std::string> NullDeviceDigestArgs(const std::filesystem::path& file) {
  return {"--gpu_plugin=", "--gpu_frame_digest_file=" + file.string()};
}

// The digests of the file's frames, the first frame's first. A line out of order or of another
// form fails the test and ends the list there.
inline std::vector<std::string> ReadFrameDigests(const std::filesystem::path& file) {
  std::vector<std::string> digests;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::string frame = std::to_string(digests.size() + 1) + " ";
    if (line.rfind(frame, 0) != 0 || line.size() != frame.size() + 16) {
      ADD_FAILURE() << file << " line " << digests.size() + 1 << " is '" << line << "'";
      break;
    }
    digests.push_back(line.substr(frame.size()));
  }
  return digests;
}

// Success when both runs presented at least `frames` frames and the first `frames` have the same
// digests; otherwise names the first frame that differs. Frames after those are not compared: a
// run told to stop after `frames` frames may present one or two more, since the close request reaches
// the title's thread between two frames and which one depends on the scheduler.
inline ::testing::AssertionResult SameFrameDigests(const std::vector<std::string>& first,
                                                   const std::vector<std::string>& second,
                                                   size_t frames) {
  if (first.size() < frames || second.size() < frames) {
    return ::testing::AssertionFailure() << "the runs presented " << first.size() << " and "
                                         << second.size() << " frames, not at least " << frames;
  }
  for (size_t i = 0; i < frames; ++i) {
    if (first[i] != second[i]) {
      return ::testing::AssertionFailure()
             << "two runs drew different frames from frame " << i + 1 << " on: digest "
             << first[i] << " against " << second[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// A world-harness scene's run and the digest of every frame it presented.
struct SceneRun {
  RunResult run;
  std::vector<std::string> digests;
};

// Runs the world harness (`harness`) on a scene for `frames` frames on the null device, with the
// pad timeline when one is named, its frame digests written to `digest_file`. The run fails the
// test unless it ends with status 0, says it ran the scene and logs no error.
inline SceneRun RunHarnessScene(const std::filesystem::path& harness, const std::string& scene,
                                int frames, const std::string& timeline,
                                const std::filesystem::path& digest_file) {
  SceneRun out;
  out.run = RunProgram(ReplayOptions({.program = harness,
                                      .timeline = timeline,
                                      .frames = frames,
                                      .digest_file = digest_file,
                                      .extra = {"--run_command=" + scene}}));
  EXPECT_EQ(out.run.exit_status, 0) << out.run.Describe();
  EXPECT_TRUE(out.run.LogHas("run_command: ran " + scene)) << out.run.Describe();
  EXPECT_FALSE(out.run.LogHas("[error]")) << out.run.Describe();
  out.digests = ReadFrameDigests(digest_file);
  return out;
}

}  // namespace prismora::test
