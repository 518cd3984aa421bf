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

// Success when both runs presented the same frames with the same digests; otherwise names the
// first frame that differs.
inline ::testing::AssertionResult SameFrameDigests(const std::vector<std::string>& first,
                                                   const std::vector<std::string>& second) {
  if (first.empty()) return ::testing::AssertionFailure() << "the first run wrote no digests";
  const size_t common = std::min(first.size(), second.size());
  for (size_t i = 0; i < common; ++i) {
    if (first[i] != second[i]) {
      return ::testing::AssertionFailure()
             << "two runs drew different frames from frame " << i + 1 << " on: digest "
             << first[i] << " against " << second[i];
    }
  }
  if (first.size() != second.size()) {
    return ::testing::AssertionFailure() << "the runs presented " << first.size() << " and "
                                         << second.size() << " frames";
  }
  return ::testing::AssertionSuccess();
}

// Success when both runs presented at least `frames` frames and the first `frames` agree. A run
// ended by --exit_after_frames=N presents one or two frames more while the close request reaches
// the title, how many depends on the threads' timing; its first N frames are the ones to compare.
inline ::testing::AssertionResult SameFirstFrameDigests(const std::vector<std::string>& first,
                                                        const std::vector<std::string>& second,
                                                        size_t frames) {
  if (first.size() < frames || second.size() < frames) {
    return ::testing::AssertionFailure() << "the runs presented " << first.size() << " and "
                                         << second.size() << " frames, not both " << frames;
  }
  return SameFrameDigests({first.begin(), first.begin() + frames},
                          {second.begin(), second.begin() + frames});
}

}  // namespace prismora::test
