// The open stack and its back ends. Real time: an SDL device pulls whole passes through a carry
// from its callback (which takes only the stack lock, never the engine's); a clock thread
// watches the device, takes over as the null clock within one check period when it fails or
// disappears, and tries the default device again after a pause that doubles with each failed try
// (audio_device_retry_ms, up to kDeviceRetryMax). Offline: the caller renders passes.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/audio/pass_recorder.h"
#include "runtime/audio/sound_libraries.h"
#include "runtime/audio/voice_stack.h"
#include "runtime/base/frame_events.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "runtime/kernel/tick_count.h"
#include "runtime/logging/logging.h"

ZEV_DEFINE_string(audio_output, "sdl",
                  "Audio back end: sdl (the default device) or null (a real-time clock takes "
                  "the passes; also the fallback when the device fails).",
                  "Audio");
// 1024 frames (21 ms at 48 kHz, 4 passes). Each callback is a wake of a real-time thread and the
// engine's output thread refills what it took with one wake of its own, so a shorter period costs
// more wakes (47 a second each here, 94 at 512); the engine keeps 8 frames (43 ms) ahead of a
// real-time device. docs/measurements.md has the threads' cost and a cue's way to the ear at each
// period.
ZEV_DEFINE_uint32_range(audio_device_frames, 1024, 64, 8192,
                        "Frames the audio device asks for at a time (64 to 8192; a longer buffer "
                        "adds latency, a shorter one risks gaps).",
                        "Audio");
ZEV_DEFINE_uint32_range(audio_device_retry_ms, 2000, 1, 60000,
                        "Pause before an audio device that failed is tried again, in "
                        "milliseconds; each failed try doubles it, up to a minute.",
                        "Testing");
ZEV_DEFINE_uint32(audio_voice_fails_at, 0,
                  "Fault injection: the Nth voice or submix created on an open audio stack "
                  "(counted from 1 at each opening) is refused; 0 injects nothing.",
                  "Testing");
ZEV_DEFINE_path(audio_capture_wav, "",
                "Write every audio pass, as played, to this 16-bit WAV file.", "Audio");

namespace zev::audio {

namespace {

using Clock = std::chrono::steady_clock;

// Frames the device may ask for at a time (the flag is clamped into this range).
constexpr uint32_t kDeviceFramesMin = 64;
constexpr uint32_t kDeviceFramesMax = 8192;
// How often the clock thread checks the device; a loss is noticed within this, and until then
// the engine waits with its lead full (a lost device plays nothing anyway). Each check is a wake
// of a real-time thread, which costs far more than the check on a busy machine. A stop wakes the
// thread at once.
constexpr uint32_t kDeviceCheckPeriodMs = 500;
constexpr auto kDeviceCheckPeriod = std::chrono::milliseconds(kDeviceCheckPeriodMs);
constexpr auto kDeviceRetryMax = std::chrono::seconds(60);
constexpr auto kPassPeriod = std::chrono::nanoseconds(1000000000ll * kPassFrames / kStackSampleRate);

uint16_t AudioLogCategory() {
  static const uint16_t category = RegisterLogCategory("audio");
  return category;
}


class Backend {
 public:
  Backend(VoiceStack* stack, bool realtime)
      : stack_(stack),
        realtime_(realtime),
        passes_per_wake_(realtime ? (std::clamp(cvars::audio_device_frames, kDeviceFramesMin,
                                                kDeviceFramesMax) +
                                     kPassFrames - 1) /
                                        kPassFrames
                                  : 1) {
    pass_.assign(size_t{kPassFrames} * stack->device_channels(), 0.0f);
    carry_ = pass_;
    carry_pos_ = kPassFrames;
    if (std::string why; !cvars::audio_capture_wav.empty() &&
                         !capture_.Open(cvars::audio_capture_wav, stack->device_channels(),
                                        kStackSampleRate, kPassFrames, realtime, &why)) {
      ZEV_LOG_WARN(AudioLogCategory(), "audio capture: '{}' {}; nothing is captured",
                   text::Quote(cvars::audio_capture_wav), why);
    }
    // Checked whether or not a device opens (an offline or lockstep stack opens none), so a bad
    // value is always said.
    want_device_ = cvars::audio_output != "null";
    if (cvars::audio_output != "sdl" && cvars::audio_output != "null") {
      ZEV_LOG_WARN(AudioLogCategory(), "Flag --audio_output: '{}' is not a back end (sdl or null); using sdl",
                   text::Quote(cvars::audio_output));
      want_device_ = true;
    }
  }
  ~Backend() { Stop(); }

  void Start() {
    if (want_device_ && !OpenDevice()) {
      // The one line a run without sound gets; the later tries say how they went at debug level.
      ZEV_LOG_WARN(AudioLogCategory(),
                   "No sound: the audio device cannot be opened ({}); the game plays silent and "
                   "tries the device again now and then",
                   SDL_GetError());
    }
    stop_ = 0;
    // The clock hands the engine's frames to the device (or stands in for it): starved by a busy
    // machine, it falls behind and then takes passes back to back, faster than the engine's lead.
    clock_ = std::thread([this] {
      zev::kernel::SetThreadName(zev::kernel::kCurrentThreadHandle, "audio clock");
      zev::kernel::SetCurrentThreadUrgent();
      ClockLoop();
    });
  }

  void Stop() {
    stop_ = 1;
    zev::kernel::WakeByAddressAll(&stop_);
    if (clock_.joinable()) clock_.join();
    CloseDevice();
    if (sdl_audio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sdl_audio_ = false;
    }
    capture_.Close();
  }

  // Offline: one pass into out.
  void RenderInto(float* out) {
    stack_->RenderPass(out);
    Captured(out);
  }

  // The capture's last pass is written: the file is whole on disk from here, whatever ends the
  // process next.
  void EndCapture() { capture_.Close(); }

  StackStatistics statistics() const {
    StackStatistics s;
    s.passes = stack_->passes();
    s.device_frames = device_frames_.load();
    s.device_losses = losses_.load();
    s.reopens = reopens_.load();
    s.failed_tries = failed_tries_.load();
    s.on_null_clock = realtime_ && device_.load() == 0;
    s.first_sound_ns = first_sound_ns_.load();
    return s;
  }
  void InjectLoss() { inject_loss_ = true; }
  bool realtime() const { return realtime_; }
  uint32_t passes_per_wake() const { return passes_per_wake_; }

 private:
  bool OpenDevice() {
    QuietSoundLibraries();
    if (!sdl_audio_ && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdl_audio_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kStackSampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(stack_->device_channels());
    want.samples = static_cast<Uint16>(
        std::clamp(cvars::audio_device_frames, kDeviceFramesMin, kDeviceFramesMax));
    want.callback = &Backend::DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    device_ = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  void CloseDevice() {
    const SDL_AudioDeviceID device = device_.exchange(0);
    if (device) SDL_CloseAudioDevice(device);  // waits for a running callback
  }

  static void DeviceCallback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<Backend*>(user);
    const uint32_t channels = self->stack_->device_channels();
    auto* out = reinterpret_cast<float*>(stream);
    uint32_t frames = static_cast<uint32_t>(length) / (channels * sizeof(float));
    self->device_frames_ += frames;
    float* const start = out;
    while (frames) {
      if (self->carry_pos_ == kPassFrames) {
        self->stack_->RenderPass(self->carry_.data());
        self->Captured(self->carry_.data());
        self->carry_pos_ = 0;
      }
      const uint32_t n = std::min(frames, kPassFrames - self->carry_pos_);
      std::memcpy(out, self->carry_.data() + size_t{self->carry_pos_} * channels,
                  size_t{n} * channels * sizeof(float));
      out += size_t{n} * channels;
      self->carry_pos_ += n;
      frames -= n;
    }
    if (self->first_sound_ns_.load(std::memory_order_relaxed) == 0) self->NoteFirstSound(start, out);
  }

  // The moment the device was first handed a sample that is not silence (latency checks).
  void NoteFirstSound(const float* begin, const float* end) {
    if (std::find_if(begin, end, [](float s) { return s != 0.0f; }) == end) return;
    first_sound_ns_ = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
  }

  void ClockLoop() {
    const auto first_pause = std::chrono::milliseconds(cvars::audio_device_retry_ms);
    auto next_pass = Clock::now();
    auto last_try = Clock::now();
    auto pause = std::chrono::duration_cast<Clock::duration>(first_pause);
    while (!stop_) {
      const auto now = Clock::now();
      const SDL_AudioDeviceID device = device_.load();
      if (device) {
        if (inject_loss_.exchange(false) ||
            SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
          losses_++;
          CloseDevice();
          ZEV_LOG_WARN(AudioLogCategory(),
                       "audio device lost; playing on the null clock and trying it again now "
                       "and then");
          next_pass = now;
          last_try = now;
          pause = first_pause;
        } else {
          zev::kernel::WaitOnAddress(&stop_, 0, kDeviceCheckPeriodMs);
          continue;
        }
      }
      // The null clock: passes at the device's rate, so the engine never stalls, rendered a
      // device's period at a time as the device would (one wake, not one a pass). A clock kept
      // off its core owes many passes: a stop ends the catching up, not the last of them.
      while (!stop_ && next_pass <= Clock::now()) {
        RenderInto(pass_.data());
        next_pass += kPassPeriod;
      }
      const auto period_due = next_pass + kPassPeriod * (passes_per_wake_ - 1);
      if (want_device_ && Clock::now() - last_try >= pause) {
        last_try = Clock::now();
        if (OpenDevice()) {
          reopens_++;
          ZEV_LOG_INFO(AudioLogCategory(), "audio device reopened");
          pause = first_pause;
          continue;
        }
        // A machine without a sound card stays without one: the tries grow rarer.
        pause = std::min<Clock::duration>(pause * 2, kDeviceRetryMax);
        failed_tries_++;
        ZEV_LOG_DEBUG(AudioLogCategory(), "audio device still unavailable ({}); next try in {} ms",
                      SDL_GetError(),
                      std::chrono::duration_cast<std::chrono::milliseconds>(pause).count());
      }
      // Asleep on the stop word, so a stop ends the wait at once.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
          std::min(period_due, Clock::now() + kDeviceCheckPeriod) - Clock::now());
      if (wait.count() > 0) {
        zev::kernel::WaitOnAddress(&stop_, 0, static_cast<uint32_t>(wait.count()));
      }
    }
  }

  // One whole pass, handed to the capture's own thread.
  void Captured(const float* frames) {
    if (capture_.is_open()) capture_.Record(frames);
  }

  VoiceStack* stack_;
  bool realtime_;
  uint32_t passes_per_wake_;
  bool want_device_ = false;
  bool sdl_audio_ = false;
  std::atomic<SDL_AudioDeviceID> device_{0};
  std::atomic<uint32_t> stop_{0};  // a word the clock sleeps on
  std::atomic<bool> inject_loss_{false};
  std::atomic<uint64_t> device_frames_{0};
  std::atomic<uint64_t> first_sound_ns_{0};
  std::atomic<uint32_t> losses_{0};
  std::atomic<uint32_t> reopens_{0};
  std::atomic<uint32_t> failed_tries_{0};
  std::thread clock_;
  std::vector<float> pass_;   // the null clock's pass
  std::vector<float> carry_;  // the device callback's pass and how much of it was played
  uint32_t carry_pos_ = 0;
  PassRecorder capture_;
};

// g_open_lock orders opening and shutting the stack down. The entry points the title calls at any
// time (voices, packets, parameters) do not take it: each reaches the stack through a StackUse,
// which counts itself in before it reads the published pointers, and the shutdown withdraws the
// pointers and then waits until no use is left before it destroys anything. So a thread that
// calls in during or after a shutdown (one that missed its join) finds no stack, never a freed
// one, and the device's pass, which the shutdown stops first, never waits on either.
std::mutex g_open_lock;
std::unique_ptr<VoiceStack> g_stack;
std::atomic<VoiceStack*> g_live_stack{nullptr};
std::atomic<Backend*> g_live_backend{nullptr};
std::atomic<uint32_t> g_stack_uses{0};  // a word the shutdown sleeps on
// Nonzero while a shutdown waits on g_stack_uses. The title's thread makes a few uses every frame
// and a wake with nobody asleep is still a system call, so the last use out wakes only when this
// says someone waits: the shutdown raises it before it reads the count, the use reads it after
// it lowers the count (both sequentially consistent), so one of them sees the other.
std::atomic<uint32_t> g_stack_drain_waiting{0};

// A use counts itself in before it reads the published pointers, and out when it is done.
void EnterUse() { g_stack_uses.fetch_add(1, std::memory_order_seq_cst); }
void LeaveUse() {
  if (g_stack_uses.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
      g_stack_drain_waiting.load(std::memory_order_seq_cst) != 0) {
    kernel::WakeByAddressAll(&g_stack_uses);
  }
}

class StackUse {
 public:
  StackUse() {
    EnterUse();
    stack_ = g_live_stack.load(std::memory_order_seq_cst);
    backend_ = g_live_backend.load(std::memory_order_seq_cst);
  }
  ~StackUse() { LeaveUse(); }
  StackUse(const StackUse&) = delete;
  StackUse& operator=(const StackUse&) = delete;
  VoiceStack* stack() const { return stack_; }
  explicit operator bool() const { return stack_ != nullptr; }
  VoiceStack* operator->() const { return stack_; }
  // Null for a use that began before the stack was whole.
  Backend* backend() const { return backend_; }

 private:
  VoiceStack* stack_;
  Backend* backend_;
};

// A thread's hold of the stack lock through xaudio_lock: the stack it locked and how deep (the
// lock is recursive). The hold is one counted use from the first take to the last release, so
// a shutdown waits for the release, and the release unlocks the stack it locked, not whatever
// is published by then (nothing, once the shutdown has withdrawn it). A thread that ends still
// holding lets go here: a pass would otherwise wait for ever on a lock whose owner is gone.
struct LockHold {
  VoiceStack* stack = nullptr;
  uint32_t depth = 0;

  LockHold() = default;
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;
  ~LockHold() {
    while (depth != 0) Release();
  }
  void Take() {
    if (depth == 0) {
      EnterUse();
      stack = g_live_stack.load(std::memory_order_seq_cst);
      if (!stack) {
        LeaveUse();  // no stack: nothing to lock, and its release does nothing
        return;
      }
    }
    stack->lock().lock();
    ++depth;
  }
  void Release() {
    if (depth == 0) return;  // its take found no stack
    stack->lock().unlock();
    if (--depth == 0) {
      stack = nullptr;
      LeaveUse();
    }
  }
};
thread_local LockHold t_lock_hold;

// Withdraws the published stack and waits for the uses that saw it: each is short (at most a
// wait for the stack's lock), or a hold of that lock, which ends with its release or with the
// thread that holds it. The caller holds g_open_lock.
void WithdrawStack() {
  g_live_stack.store(nullptr, std::memory_order_seq_cst);
  g_live_backend.store(nullptr, std::memory_order_seq_cst);
  g_stack_drain_waiting.store(1, std::memory_order_seq_cst);
  for (uint32_t uses = g_stack_uses.load(std::memory_order_seq_cst); uses != 0;
       uses = g_stack_uses.load(std::memory_order_seq_cst)) {
    kernel::WaitOnAddress(&g_stack_uses, uses, kernel::kInfinite);
  }
  g_stack_drain_waiting.store(0, std::memory_order_seq_cst);
}

// Set by xaudio_leave_voices: the stack's shutdown keeps its voices for a thread that may read them.
bool g_leave_voices = false;
std::unique_ptr<Backend> g_backend;
// The clock's reading when the offline stack opened: lockstep passes count from here.
uint64_t g_offline_open_us = 0;
// A lockstep run with a last frame (exit_after_frames) ends its capture at that frame's present:
// the clock's reading then, 0 until it is seen. The host stops the title one frame later, whose
// step renders the passes owed up to this point; any rendered past it are never captured, so the
// file ends where the run's frames do.
std::atomic<uint64_t> g_lockstep_end_us{0};
uint64_t g_lockstep_end_listener = 0;

// Voices and submixes created on the open stack, for the fault injection.
std::atomic<uint32_t> g_voice_creations{0};

// The whole passes the clock owes at a reading (never ahead of it).
uint64_t PassesBy(uint64_t clock_us) {
  const uint64_t elapsed_us = clock_us > g_offline_open_us ? clock_us - g_offline_open_us : 0;
  return elapsed_us * kStackSampleRate / 1000000u / kPassFrames;
}

void WatchForLastFrame() {
  g_lockstep_end_us = 0;
  if (cvars::exit_after_frames == 0 || !xaudio_lockstep_requested()) return;
  const uint64_t last = cvars::exit_after_frames;
  // Registered after the virtual clock's own listener, so the reading includes this present.
  g_lockstep_end_listener = frame::AddPresentListener([last](uint64_t frame) {
    if (frame == last) g_lockstep_end_us.store(kernel::QueryClockMicroseconds());
  });
}

int32_t Open(uint32_t device_channels, bool realtime) {
  std::lock_guard<std::mutex> hold(g_open_lock);
  if (g_stack) return kVoiceFail;
  g_voice_creations = 0;
  g_stack = std::make_unique<VoiceStack>(device_channels);
  g_backend = std::make_unique<Backend>(g_stack.get(), realtime);
  g_offline_open_us = realtime ? 0 : kernel::QueryClockMicroseconds();
  if (realtime) g_backend->Start();
  if (!realtime) WatchForLastFrame();
  g_live_backend.store(g_backend.get(), std::memory_order_seq_cst);
  g_live_stack.store(g_stack.get(), std::memory_order_seq_cst);
  return kVoiceOk;
}

// The environment call's block: refused (and logged the first time) when it is not one whole
// set of numbers.
int32_t SetEnvironment(VoiceStack* stack, Voice* voice, const VoiceParamBlock& block) {
  static std::atomic<bool> warned{false};
  std::string fault;
  if (!block.address || block.bytes != sizeof(ReverbEnvironment)) {
    fault = fmt::format("a block of {} bytes at {} is not one set of {} bytes", block.bytes,
                        block.address, sizeof(ReverbEnvironment));
  } else if (const char* field =
                 reverb_environment_fault(*static_cast<const ReverbEnvironment*>(block.address))) {
    fault = fmt::format("{} is not a number", field);
  }
  if (!fault.empty()) {
    if (!warned.exchange(true)) {
      ZEV_LOG_WARN(AudioLogCategory(),
                   "voice reverb: environment values refused: {}; the reverb keeps its previous "
                   "values (further refusals are not logged)",
                   fault);
    }
    return kVoiceFail;
  }
  stack->SetEnvironment(voice, *static_cast<const ReverbEnvironment*>(block.address));
  return kVoiceOk;
}

}  // namespace

int32_t xaudio_initialize(uint32_t) { return Open(2, true); }
int32_t xaudio_initialize_offline(uint32_t device_channels) { return Open(device_channels, false); }

void xaudio_shutdown() {
  std::lock_guard<std::mutex> hold(g_open_lock);
  if (g_lockstep_end_listener) frame::RemovePresentListener(g_lockstep_end_listener);
  g_lockstep_end_listener = 0;
  g_lockstep_end_us = 0;
  // A hold of this thread's own would keep the withdraw waiting for ever: it is let go first
  // (its release then does nothing).
  while (t_lock_hold.depth != 0) t_lock_hold.Release();
  WithdrawStack();    // no entry point reaches the stack past here
  g_backend.reset();  // threads and device next: nothing renders past here
  if (g_leave_voices && g_stack) {
    g_leave_voices = false;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
      ZEV_LOG_WARN(AudioLogCategory(),
                   "audio stack: its voices are left to the process's end (a thread that did "
                   "not end may still read them)");
    }
    // Never destroyed: reachable from here, so leak checkers do not report it either.
    static auto* left = new std::vector<std::unique_ptr<VoiceStack>>();
    left->push_back(std::move(g_stack));
  }
  g_stack.reset();
}

void xaudio_leave_voices() {
  std::lock_guard<std::mutex> hold(g_open_lock);
  if (g_stack) g_leave_voices = true;
}

bool xaudio_is_open() {
  std::lock_guard<std::mutex> hold(g_open_lock);
  return g_stack != nullptr;
}

Voice* xaudio_get_output_object() {
  const StackUse stack;
  return stack ? stack->output() : nullptr;
}

namespace {

Voice* Create(uint32_t channels, bool submix, const VoiceSend& send, VoiceEffect* effect) {
  const StackUse stack;
  if (!stack) return nullptr;
  const uint32_t ordinal = g_voice_creations.fetch_add(1) + 1;
  if (ordinal == cvars::audio_voice_fails_at) {
    ZEV_LOG_ERROR(AudioLogCategory(), "audio stack: voice creation {} refused (injected fault)",
                  ordinal);
    return nullptr;
  }
  return stack->CreateVoice(channels, submix, send, effect);
}

}  // namespace

Voice* xaudio_create_voice(uint32_t channels, uint32_t, const VoiceSend& send,
                           VoiceEffect* effect) {
  return Create(channels, false, send, effect);
}

Voice* xaudio_create_submix(uint32_t channels, uint32_t, const VoiceSend& send,
                            VoiceEffect* effect) {
  return Create(channels, true, send, effect);
}

void xaudio_voice_destroy(Voice* voice) {
  const StackUse stack;
  if (voice && stack && voice != stack->output()) stack->DestroyVoice(voice);
}

int32_t xaudio_voice_start(Voice* voice, uint32_t) {
  const StackUse stack;
  if (!voice || !stack) return kVoiceFail;
  voice->started.store(true, std::memory_order_release);
  return kVoiceOk;
}

int32_t xaudio_voice_poll(Voice* voice, uint32_t) {
  if (!voice) return kVoiceFail;
  voice->polled = true;
  return kVoiceOk;
}

int32_t xaudio_voice_get_state(Voice* voice, VoiceState* state) {
  const StackUse stack;
  if (!voice || !state || !stack) return kVoiceFail;
  const uint32_t queued = voice->packets ? voice->packets->queued() : 0;
  state->packets_queued = queued;
  state->status = queued < 2 ? kVoiceWantsPacket : 0;
  return kVoiceOk;
}

int32_t xaudio_voice_submit_packet(Voice* voice, const VoicePacket& packet) {
  const StackUse stack;
  if (!voice || !stack || !packet.data || voice->effect) return kVoiceFail;
  return VoiceStack::SubmitPacket(voice, packet.data, packet.bytes) ? kVoiceOk : kVoiceFail;
}

int32_t xaudio_voice_set_param(Voice* voice, uint32_t a, uint32_t b, uint32_t c,
                               const void* value) {
  const StackUse stack;
  if (!voice || !value || !stack) return kVoiceFail;
  if (a == kEnvironmentParamA && b == kEnvironmentParamB && c == kEnvironmentParamC) {
    return SetEnvironment(stack.stack(), voice, *static_cast<const VoiceParamBlock*>(value));
  }
  if (a != 0 || !voice->effect) return kVoiceFail;
  stack->lock().lock();
  const int32_t result = voice->effect->effect_set_parameter(b, value);
  stack->lock().unlock();
  return result;
}

int32_t xaudio_voice_get_format(Voice* voice, VoiceFormat* format) {
  if (!voice || !format) return kVoiceFail;
  format->channel_count = static_cast<uint8_t>(voice->channels);
  format->frames = kPassFrames;
  format->buffer = voice->buffer.data();
  return kVoiceOk;
}

void xaudio_lock(uint32_t code) {
  if (code == kLockTake) t_lock_hold.Take();
  if (code == kLockRelease) t_lock_hold.Release();
}

bool xaudio_offline_render(float* interleaved, uint32_t frames) {
  const StackUse stack;
  if (!stack || !stack.backend()) return false;
  const uint32_t channels = stack->device_channels();
  for (uint32_t done = 0; done + kPassFrames <= frames; done += kPassFrames) {
    stack.backend()->RenderInto(interleaved + size_t{done} * channels);
  }
  const uint64_t end_us = g_lockstep_end_us.load();
  if (end_us != 0 && stack->passes() >= PassesBy(end_us)) stack.backend()->EndCapture();
  return true;
}

bool xaudio_lockstep_requested() {
  return cvars::virtual_clock && !cvars::audio_capture_wav.empty();
}

uint32_t xaudio_lockstep_passes_due() {
  const StackUse stack;
  if (!stack || !stack.backend() || stack.backend()->realtime()) return 0;
  uint64_t now_us = kernel::QueryClockMicroseconds();
  const uint64_t end_us = g_lockstep_end_us.load();
  if (end_us != 0) now_us = std::min(now_us, end_us);
  const uint64_t passes = PassesBy(now_us);
  const uint64_t rendered = stack->passes();
  return passes > rendered ? static_cast<uint32_t>(passes - rendered) : 0;
}

uint32_t xaudio_device_channels() {
  const StackUse stack;
  return stack ? stack->device_channels() : 0;
}

uint32_t xaudio_passes_per_wake() {
  const StackUse stack;
  return stack && stack.backend() ? stack.backend()->passes_per_wake() : 0;
}

bool xaudio_realtime() {
  const StackUse stack;
  return stack && stack.backend() && stack.backend()->realtime();
}

StackStatistics xaudio_statistics() {
  std::lock_guard<std::mutex> hold(g_open_lock);
  StackStatistics s = g_backend ? g_backend->statistics() : StackStatistics{};
  if (g_stack) s.voices = g_stack->voice_count();
  return s;
}

uint64_t xaudio_take_longest_lock_wait_ns() {
  std::lock_guard<std::mutex> hold(g_open_lock);
  return g_stack ? g_stack->take_longest_lock_wait_ns() : 0;
}

void xaudio_inject_device_loss() {
  std::lock_guard<std::mutex> hold(g_open_lock);
  if (g_backend) g_backend->InjectLoss();
}

}  // namespace zev::audio
