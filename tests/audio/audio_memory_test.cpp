#include "audio/engine/audio_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "audio/engine/audio_thread.h"

namespace title {
namespace {

TEST(AudioMemory, RequestRoundingTable) {
  // The header below a block holds a host pointer, so every request is 4 bytes more than a
  // 32-bit header would need.
  struct Case {
    uint32_t size, alignment, request;
  };
  for (const Case& c : {Case{100, 16, 128}, Case{100, 1, 109}, Case{100, 256, 256},
                        Case{100, 0, 109}, Case{0xFFFFFF00u, 128, 0}}) {
    EXPECT_EQ(audio_mem_request_bytes(c.size, c.alignment), c.request)
        << c.size << " bytes at " << c.alignment;
  }
}

TEST(AudioMemory, PageSizeTable) {
  EXPECT_EQ(audio_physical_protection(65535), kPageProtect4Kb);
  EXPECT_EQ(audio_physical_protection(65536), kPageProtect64Kb);
  EXPECT_EQ(audio_physical_protection(16777215), kPageProtect64Kb);
  EXPECT_EQ(audio_physical_protection(16777216), kPageProtect16Mb);
}

TEST(AudioMemory, BlocksAreAlignedAndFreedThroughTheirHeader) {
  for (uint32_t alignment : {1u, 4u, 16u, 128u, 256u}) {
    for (bool physical : {false, true}) {
      auto* block = static_cast<uint8_t*>(audio_mem_alloc(100, alignment, physical));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % std::min(alignment, 128u), 0u) << alignment;
      std::memset(block, 0xAB, 100);  // the whole block is usable (ASan checks)
      audio_mem_free(block, physical);
    }
  }
  EXPECT_EQ(audio_mem_alloc(0xFFFFFFFFu, 16, false), nullptr);
}

TEST(AudioBlockKernels, AddAndScaledAddMayWriteOverAnInput) {
  alignas(128) float a[256], b[256], d[256];
  for (int i = 0; i < 256; ++i) {
    a[i] = static_cast<float>(i);
    b[i] = 1.0f;
  }
  audio_block_add(a, a, b);
  EXPECT_EQ(a[10], 11.0f);
  const float gain = 0.5f;
  audio_block_madd(d, a, b, &gain);
  EXPECT_EQ(d[10], 11.5f);
  audio_block_copy(b, d);
  EXPECT_EQ(b[255], 256.5f);
}

class Probe final : public AudioThread {
 public:
  Probe() : AudioThread(64, 2, 5) {}
  ~Probe() override { audio_thread_join(1000); }
  std::atomic<bool> ran{false};
  std::atomic<uint32_t> parameter{0};

 protected:
  void run(uint32_t p) override {
    parameter = p;
    ran = true;
  }
};

TEST(AudioThreadObject, AThreadAskingForHardwareThreadFiveAtPriorityTwoRuns) {
  Probe probe;
  ASSERT_TRUE(probe.audio_thread_start(42));
  EXPECT_FALSE(probe.audio_thread_start(1)) << "a started thread is not started again";
  ASSERT_TRUE(probe.audio_thread_join(5000));
  EXPECT_TRUE(probe.ran);
  EXPECT_EQ(probe.parameter, 42u);
  EXPECT_EQ(probe.hardware_thread(), 5u);
  EXPECT_EQ(probe.priority(), 2);
}

}  // namespace
}  // namespace title
