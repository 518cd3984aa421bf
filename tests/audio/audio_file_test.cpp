/*
 * Exercises the audio file layer over its two routes: the installed callbacks and the system path
 * into the game data folder. The fixture supplies a ten-byte file and an empty call log, the
 * recording callbacks append to that log, and use_callbacks on the file picks the route before the
 * open. The expectations then compare results, call order and whether a file's bytes can be viewed
 * in place.
 */
#include "audio/base/audio_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/support/e2e.h"

namespace title {
namespace {

// The recording lambdas capture nothing, so they share this log and g_seek_result as globals;
// SetUp resets both to keep one test's calls out of the next.
std::vector<std::string> g_calls;
uint32_t g_seek_result = 1;

AudioFileCallbacks Recording() {
  AudioFileCallbacks cb;
  cb.open = [](const char*, uint32_t) -> uint32_t { g_calls.push_back("open"); return 7; };
  cb.read = [](uint32_t, void*, uint32_t bytes, uint32_t* got) -> uint32_t {
    g_calls.push_back("read");
    *got = bytes;
    return 1;
  };
  cb.seek = [](uint32_t, uint32_t low, uint32_t high) -> uint32_t {
    g_calls.push_back("seek " + std::to_string(low) + "," + std::to_string(high));
    return g_seek_result;
  };
  cb.close = [](uint32_t) -> uint32_t { g_calls.push_back("close"); return 1; };
  cb.size = [](uint32_t) -> uint32_t { g_calls.push_back("size"); return 99; };
  cb.lock = [](uint32_t) { g_calls.push_back("lock"); };
  cb.unlock = [](void*) { g_calls.push_back("unlock"); };
  return cb;
}

class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_seek_result = 1;
    // The temporary folder becomes the root behind "game:", so "game:\sound.bin" opens the ten
    // bytes written below.
    zev::kernel::SetGameDataRoot(dir_.path());
    prismora::test::WriteFile(dir_ / "sound.bin", "0123456789");
  }
  // An empty set takes the recording callbacks out again, so they do not stay installed for later
  // tests.
  void TearDown() override { audio_file_set_callbacks({}); }
  prismora::test::TempDir dir_;
  prismora::test::AudioPrintCapture prints_;
};

TEST_F(FileLayer, CallbacksServeFilesThatAllowThemAndPassTheirResultsOn) {
  audio_file_set_callbacks(Recording());
  AudioFile file;
  ASSERT_EQ(audio_file_open(&file, "sound.bin", false), 1u);
  EXPECT_EQ(file.handle, 7u);
  EXPECT_EQ(audio_file_seek(&file, 0, 1), 1u) << "4 GB: low 0, high 1";
  g_seek_result = 0;
  EXPECT_EQ(audio_file_seek(&file, 5, 0), 0u) << "a failed callback seek is reported";
  EXPECT_EQ(audio_file_get_size(&file), 99u);
  audio_file_lock(&file);
  EXPECT_EQ(audio_file_close(&file), 1u);
  EXPECT_EQ(audio_file_close(&file), 1u) << "closing twice on the callback path";
  // The lock is still held at the first close, which releases it before closing. The second close
  // returns 1 but adds no call, so the handle is closed once.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"open", "seek 0,1", "seek 5,0", "size", "lock",
                                               "unlock", "close"}));
}

TEST_F(FileLayer, SystemPathReadsConfinedGameDataAndGivesZeroForFailures) {
  audio_file_set_callbacks(Recording());
  AudioFile file;
  file.use_callbacks = 0;  // forces the system path despite the callbacks
  ASSERT_EQ(audio_file_open(&file, "game:\\sound.bin", false), 1u);
  char buffer[4] = {};
  EXPECT_EQ(audio_file_read(&file, buffer, 4, nullptr), 1u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  uint32_t got = 0;
  char rest[16] = {};
  // Four of the ten bytes are gone, so asking for 16 delivers the last 6 and still returns 0. A
  // caller has to look at the count, not just the result, to use a short tail.
  EXPECT_EQ(audio_file_read(&file, rest, 16, &got), 0u) << "short read with a count";
  EXPECT_EQ(got, 6u) << "the short count is delivered";
  EXPECT_EQ(std::string(rest, 6), "456789");
  EXPECT_EQ(audio_file_read(&file, rest, 0, &got), 1u) << "nothing asked, nothing short";
  EXPECT_EQ(audio_file_read(&file, rest, 16, nullptr), 0u) << "short read without a count";
  EXPECT_EQ(audio_file_get_size(&file), 10u);
  EXPECT_EQ(audio_file_close(&file), 1u);
  EXPECT_EQ(audio_file_close(&file), 0u) << "closing twice on the system path";
  EXPECT_EQ(audio_file_get_size(&file), 0u) << "no size for a closed file";
  EXPECT_TRUE(g_calls.empty());

  // In turn: a climb out of the root, a host path, another device and a file that does not exist.
  // None may open.
  for (const char* name :
       {"game:\\..\\sound.bin", "/etc/passwd", "cache:\\sound.bin", "game:\\missing.bin"}) {
    AudioFile refused;
    refused.use_callbacks = 0;
    EXPECT_EQ(audio_file_open(&refused, name, false), 0u) << name;
  }
  AudioFile written;
  written.use_callbacks = 0;
  EXPECT_EQ(audio_file_open(&written, "out.bin", true), 0u);
}

// The bytes a view callback offers and whether anything keeps them past the close.
const uint8_t kViewBytes[] = "0123456789";
bool g_view_kept = true;

TEST_F(FileLayer, AViewIsOnlyBytesTheCallbacksKeepPastTheClose) {
  struct Case {
    const char* what;
    bool system_path, view_callback, kept;
    bool in_place;
  } cases[] = {
      {"the callbacks' kept bytes", false, true, true, true},
      {"bytes nothing keeps", false, true, false, false},
      {"callbacks without a view", false, false, true, false},
      {"the system path", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioFileCallbacks cb = Recording();
    if (c.view_callback) {
      cb.view = [](uint32_t, std::shared_ptr<const void>* keep) -> const uint8_t* {
        // Only a non-null keep matters here; the int it owns has nothing to do with the bytes.
        if (g_view_kept) *keep = std::make_shared<int>(0);
        return kViewBytes;
      };
    }
    g_view_kept = c.kept;
    audio_file_set_callbacks(cb);
    AudioFile file;
    file.use_callbacks = c.system_path ? 0 : 1;
    ASSERT_EQ(audio_file_open(&file, "game:\\sound.bin", false), 1u);
    const AudioFileView view = audio_file_view(&file);
    EXPECT_EQ(view.bytes, c.in_place ? kViewBytes : nullptr);
    // The 99 comes from the size callback, not from the length of kViewBytes, so the view's size
    // and bytes have separate sources.
    EXPECT_EQ(view.size, c.in_place ? 99u : 0u) << "the whole file's size";
    EXPECT_EQ(view.keep != nullptr, c.in_place);
    audio_file_close(&file);
  }
}

}  // namespace
}  // namespace title
