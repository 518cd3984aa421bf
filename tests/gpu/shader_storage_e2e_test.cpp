// The program's store of linked programs across starts: entries the driver refuses, or that the
// disk damaged, are routine for a cache. Two starts on such a store say nothing on standard error,
// and the second finds a store that the first mended.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gpu/gl/gl_shader_storage.h"
#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

using zev::gpu::gl::ShaderStorage;

// Where the header keeps the sizes (the entry layout of gl_shader_storage.cpp).
constexpr size_t kFormatAt = 16;
constexpr size_t kDriverSizeAt = 20;
constexpr size_t kHeaderSize = 36;

// A start on the drawing device that draws its last frame alone. A damaged entry is found when the
// program is made at the start, a refused one at the program's first draw: that one frame draws
// with every program, so each entry is read as in a run drawing every frame.
RunResult Start(const std::filesystem::path& cache) {
  constexpr int kFrames = 30;
  RunOptions options;
  options.args = {"--gpu_plugin=gl", "--frame_pacing=false", "--virtual_clock=true",
                  "--exit_after_frames=" + std::to_string(kFrames),
                  "--draw_only_screenshot_frames=true",
                  "--screenshot_frames=" + std::to_string(kFrames - 1),
                  "--screenshot_history_frames=0",
                  "--screenshot_dir=" + (cache.parent_path() / "shots").string(),
                  "--cache_root=" + cache.string(),
                  "--user_data_root=" + (cache.parent_path() / "user").string()};
  options.timeout = DrawingRunTimeout(/*drawn=*/1, kFrames);
  return RunProgram(options);
}

std::vector<std::filesystem::path> Entries(const std::filesystem::path& cache) {
  std::vector<std::filesystem::path> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(cache)) {
    if (e.path().extension() == ".bin") entries.push_back(e.path());
  }
  return entries;
}

TEST(ShaderStorageStarts, RefusedOrDamagedEntriesAreMendedQuietly) {
  TempDir root;
  const std::filesystem::path sound = root / "sound" / "cache";
  const RunResult first = Start(sound);
  ASSERT_EQ(first.exit_status, 0) << first.Describe();
  const std::vector<std::filesystem::path> stored = Entries(sound);
  if (stored.empty()) GTEST_SKIP() << "this driver keeps no program binaries";

  struct Case {
    const char* what;
    // Spoils one entry file, given its bytes, in place.
    std::function<void(const std::filesystem::path&, const std::string&)> spoil;
  } cases[] = {
      {"every entry holds a binary the driver refuses (sound header and checksum)",
       [](const std::filesystem::path& entry, const std::string& bytes) {
         uint32_t format = 0;
         uint32_t driver_size = 0;
         std::memcpy(&format, bytes.data() + kFormatAt, sizeof format);
         std::memcpy(&driver_size, bytes.data() + kDriverSizeAt, sizeof driver_size);
         ShaderStorage writer;
         ASSERT_TRUE(writer.Open(entry.parent_path().parent_path().parent_path(),
                                 static_cast<uint32_t>(
                                     std::stoul(entry.parent_path().filename().string(), nullptr, 16))));
         ShaderStorage::Entry zeros{
             format, std::vector<uint8_t>(bytes.size() - kHeaderSize - driver_size, 0)};
         ASSERT_TRUE(writer.Store(std::stoull(entry.stem().string(), nullptr, 16),
                                  bytes.substr(kHeaderSize, driver_size), zeros));
       }},
      {"every entry damaged on disk (a byte of its binary flipped)",
       [](const std::filesystem::path& entry, std::string bytes) {
         bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x5A);
         WriteFile(entry, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path cache = root / c.what / "cache";
    std::filesystem::create_directories(cache);
    std::filesystem::copy(sound, cache, std::filesystem::copy_options::recursive);
    for (const auto& entry : Entries(cache)) c.spoil(entry, ReadFile(entry));

    const RunResult spoilt = Start(cache);
    ASSERT_EQ(spoilt.exit_status, 0) << spoilt.Describe();
    EXPECT_EQ(spoilt.err, "") << spoilt.Describe();
    EXPECT_TRUE(spoilt.LogHas("[gpu] [info] Shader storage: discarding")) << spoilt.Describe();

    const RunResult again = Start(cache);
    ASSERT_EQ(again.exit_status, 0) << again.Describe();
    EXPECT_EQ(again.err, "") << again.Describe();
    EXPECT_FALSE(again.LogHas("discarding")) << "the first start mended the store\n"
                                             << again.Describe();
    EXPECT_EQ(Entries(cache).size(), stored.size());
  }
}

}  // namespace
}  // namespace prismora::test
