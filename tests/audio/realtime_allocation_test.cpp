// The real-time path allocates nothing: 10,000 passes of the voice stack (the main voice's
// effect folding the output's frames, the peak limiter's submix over it, the level submix and
// its upmix, the music voice playing the player's packets) with the output rendering a frame before each, music packets submitted
// every frame and the level set now and then, counted by this binary's own operator new. The
// stack is stepped on the test's thread (the offline stack runs the same pass as the device and
// the null clock), so the count is this thread's alone, whatever else the process does.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/output_fade.h"
#include "audio/engine/peak_limiter.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/music_player.h"
#include "tests/audio/audio_hooks.h"
#include "tests/support/e2e.h"

ZEV_DECLARE_path(audio_capture_wav)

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

// The locks a watched thread takes, by address (pthread_mutex_lock and _trylock are replaced in
// this binary and pass every call on to the C library's own). The thread sanitizer brings its
// own and must see every lock, so it keeps them.
#if !defined(__SANITIZE_THREAD__)
#define PRISMORA_WATCH_LOCKS 1
namespace {
constexpr int kWatchedLockSlots = 8;
thread_local bool t_watch_locks = false;
thread_local const void* t_locks[kWatchedLockSlots] = {};
thread_local int t_lock_count = 0;  // distinct locks seen (beyond the slots: counted only)
void NoteLock(const void* lock) {
  if (!t_watch_locks) return;
  for (int i = 0; i < t_lock_count && i < kWatchedLockSlots; ++i) {
    if (t_locks[i] == lock) return;
  }
  if (t_lock_count < kWatchedLockSlots) t_locks[t_lock_count] = lock;
  ++t_lock_count;
}
}  // namespace
namespace {
using MutexCall = int (*)(pthread_mutex_t*);
// The C library's own, looked up on first use (no static guard: it would take a lock itself).
MutexCall LibraryCall(std::atomic<MutexCall>* slot, const char* name) {
  MutexCall call = slot->load(std::memory_order_acquire);
  if (!call) {
    call = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
    slot->store(call, std::memory_order_release);
  }
  return call;
}
std::atomic<MutexCall> g_library_lock{nullptr};
std::atomic<MutexCall> g_library_trylock{nullptr};
}  // namespace
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  NoteLock(mutex);
  return LibraryCall(&g_library_lock, "pthread_mutex_lock")(mutex);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  const int result = LibraryCall(&g_library_trylock, "pthread_mutex_trylock")(mutex);
  if (result == 0) NoteLock(mutex);
  return result;
}
#endif

namespace title {
namespace {

// The offline stack and a stepped engine on it, torn down whatever the test did.
class RealTimePath : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_memory_reset_hooks_for_test();
    audio_output_fade_reset();
    ASSERT_EQ(zev::audio::xaudio_initialize_offline(2), zev::audio::kVoiceOk);
    engine_ = audio_engine_create(AudioEngineParams{});
    ASSERT_NE(engine_, nullptr);
    engine_->engine_start_stepped();
    output_ = engine_->engine_output();
    ASSERT_NE(output_, nullptr);
  }
  void TearDown() override {
    audio_engine_destroy();
    zev::audio::xaudio_shutdown();
    audio_output_fade_reset();
    audio_memory_reset_hooks_for_test();
  }
  // The output renders a frame and the stack plays it, as the device's pass does.
  void Pass() {
    output_->audio_output_step();
    zev::audio::xaudio_offline_render(pass_.data(), zev::audio::kPassFrames);
  }
  AudioEngine* engine_ = nullptr;
  AudioOutput* output_ = nullptr;
  std::vector<float> pass_ = std::vector<float>(size_t{zev::audio::kPassFrames} * 2);
};

TEST_F(RealTimePath, TenThousandPassesAllocateNothing) {
  ASSERT_NE(output_->music_voice(), nullptr);
  engine_->audio_engine_update();  // the title's music control, read once
  ASSERT_EQ(engine_->music_control(), 1u);
  auto step = [&](uint32_t i) {
    Pass();
    zev::kernel::XMPStepMusic();
    if (i % 100 == 0) engine_->engine_set_output_level(static_cast<float>(i % 1000) / 1000.0f);
  };
  for (uint32_t i = 0; i < 16; ++i) step(i);  // the first frames settle anything made once
  const uint64_t before = t_allocations;
  for (uint32_t i = 0; i < 10000; ++i) step(i);
  EXPECT_EQ(t_allocations - before, 0u);
  zev::audio::VoiceState state;
  ASSERT_EQ(zev::audio::xaudio_voice_get_state(output_->music_voice(), &state), 0);
  EXPECT_GE(state.packets_queued, 1u) << "the music packets were taken and played";
}

// A pile-up far over full scale held by the output's peak limiter for 2,000 passes: the limiting
// pass allocates nothing either, and what the device gets stays under -3 dBFS.
TEST_F(RealTimePath, ThePeakLimiterHoldsAPileUpWithoutAllocating) {
  static uint64_t sample = 0;
  // Into the mono set, which the final mix folds at half gain and the stereo fold at -3 dB:
  // about 1.4 at the device, 10 dB over the limiter's ceiling.
  engine_->engine_set_render_hooks(
      [](void*) {
        float* mono = audio_engine_get()->engine_output()->main_port(kMonoSet)->buffer.load();
        for (uint32_t i = 0; i < kAudioFrameSamples; ++i, ++sample) {
          mono[i] += 4.0f * static_cast<float>(std::sin(0.05 * static_cast<double>(sample)));
        }
      },
      nullptr);
  for (uint32_t i = 0; i < 16; ++i) Pass();
  const uint64_t before = t_allocations;
  float loudest = 0.0f;
  for (uint32_t i = 0; i < 2000; ++i) {
    Pass();
    for (float v : pass_) loudest = std::max(loudest, std::fabs(v));
  }
  EXPECT_EQ(t_allocations - before, 0u);
  engine_->engine_set_render_hooks(nullptr, nullptr);
  EXPECT_GT(output_->limiter_effect().passes_limited(), 1000u) << "the limiter never acted";
  EXPECT_LE(20.0 * std::log10(loudest), -3.0) << "the device got a sample over the target";
  EXPECT_GT(loudest, 0.5f * kPeakCeiling) << "the pile-up was silenced, not limited";
}

// The same stack writing every pass to a WAV file (the flag is read as the stack opens).
class RealTimePathCaptured : public RealTimePath {
 protected:
  RealTimePathCaptured() { cvars::audio_capture_wav = (dir_ / "passes.wav").string(); }
  ~RealTimePathCaptured() override { cvars::audio_capture_wav.clear(); }
  prismora::test::TempDir dir_;
};

// The quit's fade played out on the pass (its end told to the waiting shutdown) and a WAV capture
// of every pass: neither allocates on the pass's thread, nor takes a lock there besides the
// stack's own (which the pass holds throughout): the file is written on an ordinary thread.
TEST_F(RealTimePathCaptured, TheQuitFadeAndAWavCaptureTakeNoLockAndNoMemoryOnThePass) {
  for (uint32_t i = 0; i < 16; ++i) Pass();
  audio_output_fade_request();
  uint64_t allocations = 0;
  int locks = 0;
  for (uint32_t i = 0; i < 400; ++i) {  // the fade (4 passes) and far more than a capture's ring
    output_->audio_output_step();
    const uint64_t before = t_allocations;
#if PRISMORA_WATCH_LOCKS
    t_lock_count = 0;
    t_watch_locks = true;
#endif
    zev::audio::xaudio_offline_render(pass_.data(), zev::audio::kPassFrames);
#if PRISMORA_WATCH_LOCKS
    t_watch_locks = false;
    locks = std::max(locks, t_lock_count);
#endif
    allocations += t_allocations - before;
  }
  EXPECT_TRUE(audio_output_fade_wait(0)) << "the fade played out on the pass";
  EXPECT_EQ(allocations, 0u);
  EXPECT_LE(locks, 1) << "a lock besides the stack's on the pass";
  audio_engine_destroy();
  zev::audio::xaudio_shutdown();  // the capture's file is whole once the stack is shut
  EXPECT_GT(std::filesystem::file_size(dir_ / "passes.wav"), 400u * 2 * 2 * zev::audio::kPassFrames)
      << "every pass reached the file";
}

}  // namespace
}  // namespace title
