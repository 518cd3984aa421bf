// The title's audio file callbacks: whole files mapped into memory, reads and seeks on them, the
// view that keeps a file's bytes in place past the close, the refused write open, null streams,
// and the missing-file policy.
#include "audio/cues/memory_file_callbacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/datamodule/data_module_load.h"
#include "runtime/kernel/files.h"
#include "tests/audio_cues/support/disc_error_recorder.h"
#include "tests/support/e2e.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

// Serves a temporary directory as the game data root, holding one file of 100 bytes. The disc
// error recorder counts the fatal reports of missing files.
class MemoryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    zev::kernel::SetGameDataRoot(dir_.path());
    std::string bytes(100, '\0');
    // Byte i holds the value i, so any byte read back tells the offset it came from.
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
    prismora::test::WriteFile(dir_ / "hundred.bin", bytes);
  }
  // The required flag and the data root are global and would carry over into later tests. The root
  // is cleared before dir_ is destroyed.
  void TearDown() override {
    audio_files_set_required(true);
    zev::kernel::SetGameDataRoot({});
  }
  prismora::test::TempDir dir_;
  prismora::test::DiscErrorRecorder disc_errors_;
};

TEST_F(MemoryFiles, ReadsCopyUpToTheEndThenRefuse) {
  AudioMemoryStream* s = audio_file_cb_open("game:\\hundred.bin", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(audio_file_cb_size(s), 100u);
  struct Step {
    uint32_t count;
    uint32_t result;
    uint32_t count_out;  // 999: left untouched
    uint8_t first_byte;
  };
  // The position moves on with each read: 60 bytes from 0, then the 40 left from offset 60. At the
  // end a read returns 0 and leaves the count alone, even when it asks for 0 bytes.
  const Step steps[] = {{60, 1, 60, 0}, {60, 1, 40, 60}, {60, 0, 999, 0}, {0, 0, 999, 0}};
  for (const Step& step : steps) {
    std::vector<uint8_t> out(64, 0xEE);
    uint32_t count_out = 999;
    EXPECT_EQ(audio_file_cb_read(s, out.data(), step.count, &count_out), step.result);
    EXPECT_EQ(count_out, step.count_out);
    if (step.result) {
      EXPECT_EQ(out[0], step.first_byte);
    }
  }
  EXPECT_EQ(audio_file_cb_close(s), 1u);
}

TEST_F(MemoryFiles, HugeCountCopiesOnlyWhatRemains) {
  AudioMemoryStream* s = audio_file_cb_open("game:\\hundred.bin", 0);
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> out(100);
  uint32_t n = 0;
  // The buffer has room for just the 100 bytes of the file, so the count must be cut to what
  // remains before anything is copied.
  EXPECT_EQ(audio_file_cb_read(s, out.data(), 0x80000000u, &n), 1u);
  EXPECT_EQ(n, 100u) << "a count of 2^31 is no negative number";
  EXPECT_EQ(out[99], 99);
  EXPECT_EQ(audio_file_cb_read(s, out.data(), 1, nullptr), 0u);
  audio_file_cb_close(s);
}

TEST_F(MemoryFiles, SeeksAreAbsoluteAndClamped) {
  AudioMemoryStream* s = audio_file_cb_open("game:\\hundred.bin", 0);
  ASSERT_NE(s, nullptr);
  struct Case {
    int64_t offset;
    uint32_t position;
  };
  // Offsets outside the file clamp to its ends, and the end itself, 100, is a valid position.
  // Seeking to 42 from 100 gives 42; a relative seek would have clamped to 100.
  for (const Case& c : {Case{-5, 0}, Case{1000, 100}, Case{42, 42}, Case{100, 100}, Case{0, 0}}) {
    EXPECT_EQ(audio_file_cb_seek(s, c.offset), 1u);
    EXPECT_EQ(s->position, c.position) << c.offset;
  }
  // A seek past the end succeeds, and it is the next read that is refused.
  audio_file_cb_seek(s, 1000);
  uint8_t byte = 0;
  EXPECT_EQ(audio_file_cb_read(s, &byte, 1, nullptr), 0u);
  audio_file_cb_close(s);
}

TEST_F(MemoryFiles, TheViewKeepsTheWholeFilePastTheClose) {
  prismora::test::WriteFile(dir_ / "empty.bin", "");
  const AudioFileCallbacks c = audio_memory_file_callbacks();
  const uint32_t h = c.open("game:\\hundred.bin", 0);
  ASSERT_NE(h, 0u);
  // Moves the position to 10 first, to show that the view starts at byte 0 regardless of it.
  uint8_t skipped[10];
  ASSERT_EQ(c.read(h, skipped, 10, nullptr), 1u);
  // Shares ownership of the bytes. While it is held they stay readable after the handle is closed.
  std::shared_ptr<const void> keep;
  const uint8_t* bytes = c.view(h, &keep);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(c.close(h), 1u);
  ASSERT_NE(keep, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], i) << "from the start, whatever was read";

  // The music plays from these bytes while the game runs: the file cut short on disk leaves
  // silence, not a bus error.
  std::filesystem::resize_file(dir_ / "hundred.bin", 0);
  // Capture has to start before the loop, because it is touching the bytes of the shortened file
  // that brings up the message.
  testing::internal::CaptureStderr();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << "after the file was cut short";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("hundred.bin' was cut short"),
            std::string::npos);

  std::shared_ptr<const void> none;
  EXPECT_EQ(c.view(h, &none), nullptr) << "a closed handle";
  // An empty file differs from a missing one: its handle is valid and its size 0, but there are no
  // bytes to view, so the owner stays null as well.
  const uint32_t empty = c.open("game:\\empty.bin", 0);
  ASSERT_NE(empty, 0u) << "an empty file opens, with nothing to read";
  EXPECT_EQ(c.size(empty), 0u);
  EXPECT_EQ(c.view(empty, &none), nullptr);
  EXPECT_EQ(none, nullptr);
  c.close(empty);
}

TEST_F(MemoryFiles, NullStreamsAndWrites) {
  uint8_t byte = 0;
  EXPECT_EQ(audio_file_cb_read(nullptr, &byte, 1, nullptr), 0u);
  EXPECT_EQ(audio_file_cb_seek(nullptr, 3), 0u);
  EXPECT_EQ(audio_file_cb_size(nullptr), 0u);
  EXPECT_EQ(audio_file_cb_close(nullptr), 0u);
  // A valid stream refuses writes too, and the written count keeps its 7.
  AudioMemoryStream* s = audio_file_cb_open("game:\\hundred.bin", 0);
  uint32_t written = 7;
  EXPECT_EQ(audio_file_cb_write(s, &byte, 1, &written), 0u);
  EXPECT_EQ(written, 7u);
  audio_file_cb_close(s);
}

// A nonzero second argument asks for writing. The open is refused before the disk is touched: a
// missing file is not created and an existing one is not truncated.
TEST_F(MemoryFiles, WriteOpenTouchesNoFile) {
  EXPECT_EQ(audio_file_cb_open("game:\\new.bin", 1), nullptr);
  EXPECT_EQ(audio_file_cb_open("game:\\hundred.bin", 1), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.bin"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "hundred.bin"), 100u);
}

TEST_F(MemoryFiles, MissingFileIsNamedThenFatalOnlyWhenRequired) {
  struct Case {
    bool required;
    int disc_errors;
  };
  // Both cases return null and log the name; the required flag decides only whether a disc error
  // is raised. The log capture is made anew and the error count cleared per case, so the second
  // cannot pass or fail on the first one's records.
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    prismora::test::ScopedLogCapture log;
    disc_errors_.clear();
    audio_files_set_required(c.required);
    EXPECT_EQ(audio_file_cb_open("game:\\audio\\gone.aob", 0), nullptr);
    EXPECT_EQ(disc_errors_.errors(), c.disc_errors);
    EXPECT_FALSE(log.Matching({"gone.aob"}).empty()) << "the name is logged: " << log.All();
  }
}

TEST_F(MemoryFiles, HandleFormServesTheEngine) {
  const AudioFileCallbacks c = audio_memory_file_callbacks();
  // The stream count is global, so the test compares it with its starting value to show that the
  // close released the stream.
  const uint32_t before = audio_memory_stream_count();
  const uint32_t h = c.open("game:\\hundred.bin", 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(c.size(h), 100u);
  // The 64-bit offset comes as two 32-bit halves, low then high. 0xFFFFFFFB with 0xFFFFFFFF is -5
  // once joined as a signed number; the low half alone would be a huge offset and clamp to 100.
  EXPECT_EQ(c.seek(h, 0xFFFFFFFBu, 0xFFFFFFFFu), 1u) << "-5 clamps to 0";
  uint8_t out[8] = {};
  uint32_t n = 0;
  EXPECT_EQ(c.seek(h, 10, 0), 1u);
  EXPECT_EQ(c.read(h, out, 8, &n), 1u);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(c.close(h), 1u);
  EXPECT_EQ(c.close(h), 0u) << "a closed handle names no stream";
  EXPECT_EQ(c.size(h), 0u);
  EXPECT_EQ(audio_memory_stream_count(), before);
  // A refused open gives handle 0, the counterpart of the null stream.
  EXPECT_EQ(c.open("game:\\hundred.bin", 1), 0u);
}

}  // namespace
}  // namespace title
