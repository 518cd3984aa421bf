// A soak of the streamer with its real worker: 64 looping streams read a tick's worth each pass,
// in the pass order of the output thread, while other streams open and close around them. Every
// stream's bytes arrive in file order, nothing leaks, and the worker ends when asked. Run it
// under the thread sanitizer (scripts/sanitize.sh tsan -R StreamSoak) and pinned to one core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/engine/streamer.h"
#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/support/e2e.h"

namespace title {
namespace {

constexpr uint32_t kRegion = 48000;  // bytes each stream loops over
constexpr int kVoices = 64;

TEST(StreamSoak, SixtyFourLoopingStreamsKeepFileOrderThroughOpensAndCloses) {
  prismora::test::TempDir dir;
  prismora::test::AudioPrintCapture prints;
  zev::kernel::SetGameDataRoot(dir.path());
  std::string bytes(kRegion * (kVoices + 8), 0);
  // Never 0, so the silence that completes an underrun cannot pass for data.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + i % 251);
  prismora::test::WriteFile(dir / "soak.bin", bytes);
  const int32_t live_blocks = g_audio_live_blocks.load();
  {
    StreamObject streamer;
    ASSERT_TRUE(streamer.worker_start());
    const int32_t request = streamer.stream_request_open("game:\\soak.bin");
    ASSERT_GE(request, 0);
    struct Voice {
      int32_t slot;
      uint32_t begin;
      uint32_t next;  // the file offset the next data byte must come from
      uint64_t bytes = 0;
    };
    std::vector<Voice> voices;
    for (int v = 0; v < kVoices; ++v) {
      const uint32_t begin = static_cast<uint32_t>(v) * kRegion;
      voices.push_back({streamer.stream_open(request, begin, begin, begin + kRegion, true, kStreamBlockPcm),
                        begin, begin});
      ASSERT_GE(voices.back().slot, 0);
    }
    int opens = 0;
    std::vector<int32_t> churn;
    for (int pass = 0; pass < 3000; ++pass) {
      streamer.stream_service();
      // The output thread paces its passes; here every other pass waits for the worker's batch,
      // so the reads keep up while the worker still runs beside the readers half the time.
      if (pass % 2) streamer.wait_idle(100);
      for (Voice& v : voices) {
        const uint32_t count = 512;
        const uint8_t* p = streamer.stream_fetch(v.slot, count);
        ASSERT_NE(p, nullptr);
        if (!streamer.stream_has_data(v.slot)) continue;  // silence: nothing consumed
        for (uint32_t i = 0; i < count; ++i) {
          if (p[i] != 1 + v.next % 251) {
            // Only the silent tail of an underrun may differ, and then only zeros follow.
            for (uint32_t k = i; k < count; ++k) {
              ASSERT_EQ(p[k], 0) << "voice at " << v.begin << " byte " << k << " of a read at "
                                 << v.next << " (" << i << " in order) flags "
                                 << streamer.stream_flags(v.slot) << " pass " << pass
                                 << " got " << int(p[i]) << " want " << 1 + v.next % 251;
            }
            break;
          }
          if (++v.next == v.begin + kRegion) v.next = v.begin;
          ++v.bytes;
        }
      }
      // Opens and closes around the playing voices.
      if (pass % 6 == 0) {
        const int32_t slot = streamer.stream_open(request, kRegion * kVoices, kRegion * kVoices,
                                                  kRegion * (kVoices + 8),
                                                  false, kStreamBlockAdpcm);
        ASSERT_GE(slot, 0);
        streamer.stream_fetch(slot, 256);
        churn.push_back(slot);
        ++opens;
      }
      if (churn.size() > 4) {
        streamer.stream_close(churn.front());
        churn.erase(churn.begin());
      }
    }
    EXPECT_GE(opens, 500);
    for (const Voice& v : voices) EXPECT_GT(v.bytes, 0u) << "voice at " << v.begin << " never played";
    for (int32_t slot : churn) streamer.stream_close(slot);
    for (Voice& v : voices) streamer.stream_close(v.slot);
    streamer.stream_request_close(request);
    streamer.stream_service();
    EXPECT_EQ(streamer.open_streams(), 0u);
    EXPECT_TRUE(streamer.worker_stop(1000));
  }
  EXPECT_EQ(g_audio_live_blocks.load(), live_blocks);
}

}  // namespace
}  // namespace title
