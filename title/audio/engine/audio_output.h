// `AudioOutput`: the engine's bridge to the audio platform. It owns the output thread, the mix
// sets the graphs render into (one ring of n + 1 frames per port kind: set 0 is rendered, sets
// 1..n hold finished frames in rotation), the port tables the graph side binds to, and the two
// counters through which the platform side takes finished frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/base/audio_memory.h"
#include "audio/engine/audio_thread.h"
#include "audio/engine/output_effects.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/kernel_types.h"

namespace title {

inline constexpr uint32_t kAudioSampleRate = 48000;
inline constexpr uint32_t kAudioFrameSamples = 256;
inline constexpr uint32_t kOutputBuffersPerPool = 16;  // n
static_assert(kAudioSampleRate == 48000 && kAudioFrameSamples == 256 && kOutputBuffersPerPool == 16);
static_assert(kAudioFrameSamples == kAudioBlockSamples);

// The output thread: 64 KB of stack, priority 2. It is not pinned: a fixed hardware thread shares
// its core with whatever else lands there, while the scheduler moves an unpinned thread to a free
// one. It asks for a real-time class on its own start (best effort, see SetCurrentThreadUrgent).
inline constexpr uint32_t kOutputThreadStackKb = 64;
inline constexpr int32_t kOutputThreadPriority = 2;
inline constexpr uint32_t kOutputThreadHardwareThread = kAudioThreadUnpinned;
// The loop sleeps on its wake word (bumped by the platform side's take, a start, a stop and
// engine_wake_output); a wait also ends after this long, so a change nobody signals (the pacing
// switch) is still seen. Tests lengthen it (set_wake_guard_ms) to show that the wakes work alone.
inline constexpr uint32_t kOutputWakeGuardMs = 100;
// A full rotation's loop is woken by the platform's takes only once a refill's worth of sets is
// free, and then renders them back to back: a wake costs far more than a frame's render on a busy
// machine, and a wake per frame (187 a second) was most of the thread's time. The refill is the
// audio stack's period (the passes its device takes at one wake), so the loop wakes once per
// device wake and renders what that wake took; this many without a stack (or with a period longer
// than the lead leaves room for: at most the lead less one, so a frame is always left).
inline constexpr uint32_t kOutputRefillFrames = 8;
// Frames the loop keeps ahead of a real-time device (or two of its periods, when longer). The
// rotation still holds n frames, and a loop nothing reads in real time (tests, the offline
// stack) fills it; a device is never more than this far behind the loop, so a cue plays this
// much sooner than the 15 frames (80 ms) a full rotation would hold back. At the device's 1,024
// frames the loop has at least a period (21 ms) before a frame it still has to render is asked
// for, and its thread runs at real-time priority.
inline constexpr uint32_t kDeviceLeadFrames = 8;
// A lead grown after a miss comes back down by a refill once the device has been served this long
// without another: a single stall no longer costs every later cue its latency for the rest of
// the run.
inline constexpr double kLeadRecoverySeconds = 4.0;
// Timed starts (a real-time device): each frame the loop renders stands for a moment on a steady
// clock, a frame period after the one before, and its render carries out the requests stamped
// up to that moment less the start delay. The loop renders a device period's frames back to back,
// so the last of a burst stands (refill - 1) frame periods past its render; the start delay is
// that plus this margin, so a request is in the ring before the frame it belongs to is rendered.
inline constexpr double kStartDelayMarginSeconds = 0.002;
// The timed starts' clock follows the device's wakes: each burst's first frame moves its moment
// this share of the way to the wall clock, and the frame's length by this share of the gap (a
// second-order loop that follows a device whose frames last longer or shorter than their nominal
// 5.3 ms without a standing lag), and closes at once whatever of the gap lies past the bound.
inline constexpr double kPassClockPhaseGain = 0.05;
inline constexpr double kPassClockRateGain = 0.0006;
inline constexpr double kPassClockPhaseBoundSeconds = 0.004;
// The null sink's pace: one frame per frame period of the wall clock. A sink that fell further
// behind than this many frames (a stalled machine) starts counting afresh rather than racing.
inline constexpr double kFramePeriodSeconds = double(kAudioFrameSamples) / double(kAudioSampleRate);
inline constexpr uint32_t kNullSinkCatchUpFrames = 4;
// Indexed (extra mono) sets; only the first kMaxPlatformVoices have a platform voice to read them.
inline constexpr uint32_t kMaxIndexedPorts = 8;
inline constexpr uint32_t kMaxPlatformVoices = 3;
// Spare bytes behind each pool (a vector reader may run past the last set).
inline constexpr uint32_t kPoolSpareBytes = 256;
inline constexpr uint32_t kPoolAlignment = 128;

// The block of twelve 32-bit environment values a platform voice's reverb takes.
inline constexpr uint32_t kEffectParamsBytes = 48;
static_assert(kEffectParamsBytes == sizeof(zev::audio::ReverbEnvironment));

enum MainSet : uint32_t { kMonoSet = 0, kStereoSet = 1, kFiveSet = 2, kSixSet = 3, kMainSets = 4 };
inline constexpr uint32_t kMainSetChannels[kMainSets] = {1, 2, 5, 6};

// What a graph's mix output op adds into: the blocks of the set being rendered.
struct AudioPortTable {
  uint32_t channels = 0;
  std::atomic<float*> buffer{nullptr};
};

// The frame the platform side took: each pointer a set of that kind, null for silence (no
// finished frame, or the kind absent).
struct TakenFrame {
  const float* sets[kMainSets] = {};
};

// Called by the loop around each frame; context is the engine (or a test's fixture).
using OutputEntry = void (*)(void* context);

// Pacing switch: false waits while the next set to write is the one the platform holds; true
// waits one set earlier. A title flag; the loop acts on a change at its next pass.
extern std::atomic<bool> g_output_pacing_switch;

// A frame capture request: while active, the loop hands each frame to the hook as long as the
// budget exceeds kCaptureBudgetThreshold, taking kCaptureFrameSeconds from it per frame. The
// requests of one capture add up; its end clears the whole request (hook, budget and all), so
// nothing of it reaches the next capture or a loop that is not capturing. Any threads may begin
// and end captures at once; once audio_capture_end has returned, its hook is not called again
// (the loop calls the hook under the request's lock, so an end waits for a call in progress).
using CaptureHook = void (*)(const float* set, uint32_t channels, uint32_t frames);
inline constexpr float kCaptureFrameSeconds = float(kAudioFrameSamples) / float(kAudioSampleRate);
inline constexpr float kCaptureBudgetThreshold = 0.0f;
// Both wake an output loop that waits for budget. A null hook asks for nothing.
void audio_capture_begin(CaptureHook hook, float seconds);
void audio_capture_end();

class AudioOutput final : public AudioThread {
 public:
  explicit AudioOutput(uint32_t buffers_per_pool = kOutputBuffersPerPool);
  // The thread must have been stopped (audio_output_stop); frees every pool.
  ~AudioOutput() override;
  const char* thread_name() const override { return "audio output"; }

  // Pools and ports of the four main kinds and of extra_sets (at most 8) indexed mono sets.
  // False (logged) when memory is short; the object then holds nothing.
  bool audio_output_start(OutputEntry render_entry, OutputEntry post_render_entry, void* context,
                          uint32_t extra_sets);
  // Builds the platform voices on the open audio stack: the 6-channel main voice (its effect
  // folds the main sets), one mono voice per extra set up to 3 (sent to front left and right,
  // each named twice), and the level submix (upmix effect) fed by the silent music voice. False
  // (nothing left built) when no stack is open or the platform refuses the main voice.
  bool audio_output_start_voices();
  // Removes every voice made from the stack; afterwards no pass reads this output.
  void audio_output_stop_voices();
  // The music-player packet path: submits a 2048-byte packet when the voice asks for one.
  void audio_output_music_callback(const void* buffer, bool title_has_music_control);
  // The word the music callback reads for the title's music control (the engine's); without
  // one the title has no control and the callback submits nothing.
  void set_music_control(const std::atomic<uint32_t>* word) { music_control_ = word; }
  // No platform voice reads any rotation: the loop renders to the capture or the null sink.
  void audio_output_detach_readers();
  // Hands a block of reverb environment values (kEffectParamsBytes) to platform voice i's
  // reverb; nothing when that voice was not created (i beyond the voices included).
  void audio_output_set_effect_params(const void* params, uint32_t i);
  const EngineOutputEffect& main_effect() const { return main_effect_; }
  SurroundUpmixEffect& upmix_effect() { return upmix_; }
  const OutputLimiterEffect& limiter_effect() const { return limiter_; }
  // Starts the thread; the loop renders only once set_started(true).
  bool audio_output_run_thread();
  void set_started(bool started) {
    started_.store(started, std::memory_order_release);
    audio_output_wake();
  }
  // Wakes a waiting loop: it looks again at once. Any thread; takes no lock.
  void audio_output_wake();
  // The most frames the loop publishes ahead of the platform side: n - 1 (the whole rotation)
  // unless audio_output_start_voices found a real-time stack, whose device then plays
  // kDeviceLeadFrames (or two of its periods) behind the loop. Clamped to 1 .. n - 1; set before
  // the thread runs. A main set the platform side finds missing once the loop has filled its
  // lead (a loop held off its core longer than the lead lasts) grows the lead by a refill, up to
  // the whole rotation: a machine that stalls the loop that long trades latency for gaps. After
  // kLeadRecoverySeconds without another miss it comes back down a refill at a time to the lead
  // set here.
  void set_lead_frames(uint32_t frames);
  uint32_t lead_frames() const { return lead_frames_.load(std::memory_order_relaxed); }
  // Times the loop grew or shrank its lead. The loop only counts: audio_output_report (an ordinary
  // thread) writes the log line.
  uint32_t lead_changes() const { return lead_changes_.load(std::memory_order_acquire); }
  // How long the device must be served without a miss before a grown lead comes down a refill
  // (kLeadRecoverySeconds unless a test shortens it). Set before the thread runs.
  void set_lead_recovery_seconds(double seconds) { lead_recovery_seconds_ = seconds; }
  // Logs what the loop counted since the last report (lead changes). Any one ordinary thread.
  void audio_output_report();
  // Starts requests where they fall in time (see kStartDelayMarginSeconds): the delay between a
  // request's stamp and the frame that carries it out. Zero (the default, and every stack that
  // is not real-time) carries out whatever is posted at the next frame. Any thread.
  void set_start_delay(double seconds) { start_delay_.store(seconds, std::memory_order_relaxed); }
  double start_delay() const { return start_delay_.load(std::memory_order_relaxed); }
  // The cutoff the frame being rendered drains its requests to, or null for all of them. The
  // output thread's, during the render entry.
  const uint32_t* command_cutoff() const { return cutoff_set_ ? &cutoff_ : nullptr; }
  // The sample of the frame being rendered at which a request stamped `stamp` (one the drain took
  // for it) begins, 0 to kAudioFrameSamples - 1; 0 without a cutoff (lockstep, offline, tests).
  // The frame stands for the frame period of stamps ending at its cutoff, so a request sounds
  // its stamp plus the start delay plus a frame period later whichever frame carries it out,
  // rather than at the frame's start. A request older than the frame's period (a poster held
  // off its core, a clock set afresh) starts at 0. The output thread's, during the render entry.
  uint32_t start_offset(uint32_t stamp) const;
  // The longest a wait lasts without a wake (kOutputWakeGuardMs unless a test changes it).
  void set_wake_guard_ms(uint32_t ms) { guard_ms_.store(ms, std::memory_order_relaxed); }
  // Times the loop went to sleep waiting, for the platform side or for a capture's time (a test
  // sees a loop park before it wakes it).
  uint32_t wait_count() const { return wait_count_.load(std::memory_order_acquire); }
  // Whether the loop sleeps in such a wait now (with an endless guard, a loop at rest).
  bool sleeping() const { return sleeping_.load(std::memory_order_acquire); }
  // The level submix's front gain (its effect's parameter 3, 0..1) and mode word (parameter 4,
  // below 3). Nothing without the submix.
  void audio_output_set_level(float value);
  void audio_output_set_word(uint32_t value);
  // The main voice's processing object's parameter 4 (its p0 word). Nothing without the voice.
  void audio_output_set_voice_word(uint32_t value);
  zev::audio::Voice* music_voice() const { return music_voice_; }
  // Whether any platform voice reads a rotation: without one the loop renders to the capture or
  // to the null sink, paced by the clock.
  bool has_reader() const;
  // Frames the null sink paced (the loop ran with no platform voice reading).
  uint32_t null_sink_frames() const { return null_sink_frames_.load(std::memory_order_relaxed); }
  bool started() const { return started_.load(std::memory_order_acquire); }
  // Sets the stop flag and joins the thread; true when it ended within timeout_ms.
  bool audio_output_stop(uint32_t timeout_ms);

  // Platform side: the next finished frame of the main sets, or silence (counted) when none is
  // ready. Any one thread.
  TakenFrame audio_output_take_buffers();
  // The next finished frame of indexed set k, or null (silence, counted apart) when none.
  const float* audio_output_take_indexed_buffer(uint32_t k);

  // Port tables for binders; null when absent (or k out of range, logged once).
  AudioPortTable* main_port(MainSet kind) { return main_ports_[kind].channels ? &main_ports_[kind] : nullptr; }
  AudioPortTable* indexed_port(uint32_t k);
  // Set b of a pool, or null when absent.
  float* main_set(MainSet kind, uint32_t b) const;
  float* indexed_set(uint32_t k, uint32_t b) const;

  uint32_t buffers_per_pool() const { return n_; }
  uint32_t indexed_count() const { return indexed_count_; }
  uint32_t write_counter() const { return write_counter_.load(std::memory_order_acquire); }
  uint32_t read_counter() const { return read_counter_.load(std::memory_order_acquire); }
  uint32_t underrun_count() const { return underrun_count_.load(std::memory_order_relaxed); }
  uint32_t indexed_underruns() const { return indexed_underruns_.load(std::memory_order_relaxed); }
  // The underruns since the loop first filled its lead: those of play, the start-up's gap apart
  // (0 before it filled).
  uint32_t underruns_in_play() const {
    return lead_filled_.load(std::memory_order_acquire)
               ? underrun_count() - underruns_at_fill_.load(std::memory_order_relaxed)
               : 0;
  }
  uint32_t frames_rendered() const { return frames_.load(std::memory_order_relaxed); }
  // Times the timed starts' clock was set afresh from the wall clock (its start, a stall) or
  // jumped to within its bound of it, and frames it held back at the start delay (a burst longer
  // than a device period): each a device that kept no steady time.
  uint32_t pass_clock_resets() const { return pass_clock_resets_.load(std::memory_order_relaxed); }
  uint32_t pass_clock_held() const { return pass_clock_held_.load(std::memory_order_relaxed); }

  // Renders one frame at once on the caller's thread and publishes it (the offline stack steps
  // the output this way instead of running its thread). False when the rotation is full.
  bool audio_output_step();

 protected:
  void begin() override;
  void run(uint32_t parameter) override;

 private:
  void audio_output_prepare_buffers(uint32_t b);
  void RenderAndPublish();
  bool RotationFull() const;
  // Frames the loop may render before its rotation is full (the least over the read rotations).
  uint32_t RoomFrames() const;
  // Room in one rotation from its counters: frames it may take before it holds the lead.
  uint32_t RoomIn(uint32_t written, uint32_t read) const;
  // The take's side of the wake: a waiting loop is woken once a burst's worth of sets is free.
  void WakeForRoom();
  // The wake word's value: read before the condition a wait is for, so a wake between the two
  // is never lost.
  uint32_t WakeSeen() const { return wake_word_.load(std::memory_order_acquire); }
  // Waits until the wake word moves on from `seen` (or the guard time); false when the stop flag
  // is set.
  bool WaitWake(uint32_t seen);
  // One sleep of the loop on a wake word (counted, and marked while it lasts).
  void SleepOn(const std::atomic<uint32_t>* word, uint32_t seen);
  // Waits while every read rotation is full, or, with no reader, until the null sink's next
  // frame is due.
  void Pace();
  // The loop's side of the lead's growth: a main-set underrun since the lead was first filled
  // lengthens it by a refill.
  void GrowLeadAfterUnderruns();
  // The loop's side of the lead's return: a lead above its base comes down by a refill once
  // kLeadRecoverySeconds have passed without a miss.
  void ShrinkLeadAfterQuiet(double now);
  // The steady moment of the next frame and the drain's cutoff for it; `burst` when the loop slept
  // before this frame.
  void StampPass(bool burst);
  void PaceNullSink();
  // Capture mode: hands the frame to the capture's hook while it has time left, then waits for
  // more time, its end or a stop. False, having done nothing, when no capture is active: the
  // frame is then paced as usual.
  bool CaptureFrame();
  // The current capture's time not yet handed to its hook; the capture's lock is held.
  double CaptureSecondsLeftLocked() const;
  void FreePools();
  // The route the music player calls: (output, packet).
  static void MusicCallbackEntry(void* output, const void* packet);

  uint32_t n_;
  std::atomic<bool> started_{false};
  std::atomic<bool> stop_{false};
  // The wake: a word the loop sleeps on in the kernel. A wake bumps it and wakes the sleeper,
  // without a lock another thread may hold, so the platform's real-time pass can wake the loop.
  std::atomic<uint32_t> wake_word_{0};
  std::atomic<uint32_t> guard_ms_{kOutputWakeGuardMs};
  std::atomic<uint32_t> wait_count_{0};
  std::atomic<bool> sleeping_{false};
  // Set while the loop waits for the platform side, so a take signals only a waiting loop.
  std::atomic<bool> waiting_{false};
  // Which rotations a platform voice reads. Without a stack (tests, the offline renderer stepping
  // the output) the caller is the reader of every rotation; a stack that refuses a voice leaves
  // its rotation unread, and an unread rotation must not pace the loop.
  bool main_read_ = true;
  bool indexed_read_[kMaxIndexedPorts] = {};
  uint32_t refill_frames_ = kOutputRefillFrames;
  std::atomic<uint32_t> lead_frames_;
  // Whether the loop has filled its lead once (underruns before that are its start; set by the
  // loop, read by any thread), and the underruns the loop has answered.
  std::atomic<bool> lead_filled_{false};
  uint32_t underruns_answered_ = 0;
  uint32_t base_lead_frames_ = 0;  // the lead set from outside; 0 until the loop first runs
  double lead_quiet_since_ = 0.0;  // the last miss or change of the lead
  double lead_recovery_seconds_ = kLeadRecoverySeconds;
  std::atomic<uint32_t> lead_changes_{0};
  std::atomic<uint32_t> lead_before_change_{0};
  uint32_t lead_changes_reported_ = 0;  // the reporting thread's
  // Timed starts: the delay, the loop's steady clock and the cutoff it gives the render.
  std::atomic<double> start_delay_{0.0};
  double pass_time_ = 0.0;
  double pass_period_ = kFramePeriodSeconds;  // a frame's length on the wall clock, as followed
  bool pass_clock_set_ = false;
  bool slept_ = false;  // the loop slept since the last frame: the next one starts a burst
  uint32_t cutoff_ = 0;
  bool cutoff_set_ = false;
  std::atomic<uint32_t> pass_clock_resets_{0};
  std::atomic<uint32_t> pass_clock_held_{0};
  // The underrun count when the lead first filled, for underruns_in_play on any thread.
  std::atomic<uint32_t> underruns_at_fill_{0};
  bool null_sink_logged_ = false;
  double null_sink_due_ = 0.0;
  std::atomic<uint32_t> null_sink_frames_{0};
  uint32_t indexed_count_ = 0;
  uint32_t voiced_count_ = 0;  // indexed sets read by a platform voice, at most 3
  std::atomic<uint32_t> write_counter_{0};
  std::atomic<uint32_t> read_counter_{0xFFFFFFFFu};
  std::atomic<uint32_t> indexed_write_counters_[kMaxIndexedPorts] = {};
  std::atomic<uint32_t> indexed_read_counters_[kMaxIndexedPorts];
  std::atomic<uint32_t> underrun_count_{0};
  std::atomic<uint32_t> indexed_underruns_{0};
  std::atomic<uint32_t> frames_{0};
  float* main_pools_[kMainSets] = {};
  float* indexed_pools_[kMaxIndexedPorts] = {};
  AudioPortTable main_ports_[kMainSets];
  AudioPortTable indexed_ports_[kMaxIndexedPorts];
  OutputEntry render_entry_ = nullptr;
  OutputEntry post_render_entry_ = nullptr;
  void* context_ = nullptr;
  bool pacing_state_ = false;
  uint32_t capture_generation_ = 0;  // the loop's own: the capture it counts frames for
  uint32_t captured_ = 0;
  EngineOutputEffect main_effect_;
  EngineOutputEffect voice_effects_[kMaxPlatformVoices];
  SurroundUpmixEffect upmix_;
  OutputLimiterEffect limiter_;
  zev::audio::Voice* main_voice_ = nullptr;
  zev::audio::Voice* limit_voice_ = nullptr;  // the submix the limiter holds (output_voices.cpp)
  zev::audio::Voice* platform_voices_[kMaxPlatformVoices] = {};
  zev::audio::Voice* level_voice_ = nullptr;
  zev::audio::Voice* music_voice_ = nullptr;
  const std::atomic<uint32_t>* music_control_ = nullptr;
  uint32_t level_word_ = 0;  // the value the word setters pass by address
  uint32_t voice_word_ = 0;
  std::atomic<bool> index_warned_{false};
};

}  // namespace title
