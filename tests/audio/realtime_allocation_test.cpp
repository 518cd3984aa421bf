// The real-time path allocates nothing: 10,000 passes of the voice stack (the main voice's
// effect folding the output's frames, the level submix and its upmix, the music voice playing
// the player's packets) with the output rendering a frame before each, music packets submitted
// every frame and the level set now and then, counted by this binary's own operator new. The
// stack is stepped on the test's thread (the offline stack runs the same pass as the device and
// the null clock), so the count is this thread's alone, whatever else the process does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/music_player.h"
#include "tests/audio/audio_hooks.h"

namespace {
thread_local uint64_t t_allocations = 0;
}  // namespace

// Every form is replaced, so no block made by one allocator is freed by another (the address
// sanitizer brings its own).
namespace {
void* Counted(std::size_t bytes) noexcept {
  ++t_allocations;
  return std::malloc(bytes == 0 ? 1 : bytes);
}
void* CountedAligned(std::size_t bytes, std::align_val_t alignment) noexcept {
  ++t_allocations;
  const auto align = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(align, (bytes + align - 1) / align * align);
}
}  // namespace

void* operator new(std::size_t bytes) {
  if (void* p = Counted(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  if (void* p = Counted(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Counted(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Counted(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  if (void* p = CountedAligned(bytes, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  if (void* p = CountedAligned(bytes, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return CountedAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return CountedAligned(bytes, alignment);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace title {
namespace {

TEST(RealTimePath, TenThousandPassesAllocateNothing) {
  audio_memory_reset_hooks_for_test();
  ASSERT_EQ(zev::audio::xaudio_initialize_offline(2), zev::audio::kVoiceOk);
  AudioEngine* engine = audio_engine_create(AudioEngineParams{});
  ASSERT_NE(engine, nullptr);
  engine->engine_start_stepped();
  AudioOutput* output = engine->engine_output();
  ASSERT_NE(output, nullptr);
  ASSERT_NE(output->music_voice(), nullptr);
  engine->audio_engine_update();  // the title's music control, read once
  ASSERT_EQ(engine->music_control(), 1u);
  std::vector<float> pass(size_t{zev::audio::kPassFrames} * 2);
  auto step = [&](uint32_t i) {
    output->audio_output_step();
    zev::audio::xaudio_offline_render(pass.data(), zev::audio::kPassFrames);
    zev::kernel::XMPStepMusic();
    if (i % 100 == 0) engine->engine_set_output_level(static_cast<float>(i % 1000) / 1000.0f);
  };
  for (uint32_t i = 0; i < 16; ++i) step(i);  // the first frames settle anything made once
  const uint64_t before = t_allocations;
  for (uint32_t i = 0; i < 10000; ++i) step(i);
  EXPECT_EQ(t_allocations - before, 0u);
  zev::audio::VoiceState state;
  ASSERT_EQ(zev::audio::xaudio_voice_get_state(output->music_voice(), &state), 0);
  EXPECT_GE(state.packets_queued, 1u) << "the music packets were taken and played";
  audio_engine_destroy();
  zev::audio::xaudio_shutdown();
  audio_memory_reset_hooks_for_test();
}

}  // namespace
}  // namespace title
