#include "audio/engine/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audio/base/audio_diag.h"
#include "audio/base/command_ring.h"
#include "audio/base/engine_core.h"
#include "audio/engine/audio_globals.h"
#include "audio/engine/stage_timer.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"

namespace title {

std::atomic<bool> g_output_pacing_switch{false};

namespace {

// The capture request. Ordinary threads change it, each change whole under the lock; the loop
// reads it and calls the hook under the same lock, so a begin racing an end from another thread
// leaves either capture whole (never active without its hook), and no hook runs once an end has
// returned. The loop counts the frames it handed to the hook since the capture began (a new
// capture is a new generation), so no write of the loop's can outlive an end and cost the next
// capture a frame. The lock inherits priority: the output thread takes it, ordinary ones hold it.
struct CaptureRequest {
  zev::kernel::InheritingMutex lock;
  bool active = false;
  uint32_t generation = 0;
  double requested = 0.0;  // seconds asked for since the capture began
  CaptureHook hook = nullptr;
  // Mirrors `active` for the loop's check on every frame, without the lock.
  std::atomic<bool> active_hint{false};
  // Bumped by every change; a loop waiting for more time sleeps on it.
  std::atomic<uint32_t> changed{0};
} g_capture;

void CaptureChanged() {
  g_capture.changed.fetch_add(1, std::memory_order_acq_rel);
  zev::kernel::WakeByAddressAll(&g_capture.changed);
}

// Either the title's tunable or the switch tests set directly.
bool PacingSwitch() {
  return g_output_pacing_switch.load(std::memory_order_relaxed) || output_pacing_switch_value();
}

uint32_t SetBytes(uint32_t channels) { return channels * kAudioBlockBytes; }

}  // namespace

void audio_capture_begin(CaptureHook hook, float seconds) {
  if (!hook) return;
  {
    std::lock_guard hold(g_capture.lock);
    if (!g_capture.active) {
      g_capture.requested = 0.0;
      ++g_capture.generation;
    }
    g_capture.hook = hook;
    g_capture.requested += seconds;
    g_capture.active = true;
    g_capture.active_hint.store(true, std::memory_order_release);
  }
  CaptureChanged();
}

void audio_capture_end() {
  {
    std::lock_guard hold(g_capture.lock);
    g_capture.active = false;
    g_capture.hook = nullptr;
    g_capture.requested = 0.0;
    ++g_capture.generation;
    g_capture.active_hint.store(false, std::memory_order_release);
  }
  CaptureChanged();
}

AudioOutput::AudioOutput(uint32_t buffers_per_pool)
    : AudioThread(kOutputThreadStackKb, kOutputThreadPriority, kOutputThreadHardwareThread),
      n_(buffers_per_pool ? buffers_per_pool : kOutputBuffersPerPool),
      lead_frames_(n_ > 1 ? n_ - 1 : 1) {
  for (auto& counter : indexed_read_counters_) counter = 0xFFFFFFFFu;
}

AudioOutput::~AudioOutput() {
  audio_output_stop(zev::kernel::kInfinite);
  audio_output_stop_voices();
  FreePools();
}

void AudioOutput::audio_output_wake() {
  wake_word_.fetch_add(1, std::memory_order_acq_rel);
  zev::kernel::WakeByAddressAll(&wake_word_);
}

void AudioOutput::FreePools() {
  for (uint32_t k = 0; k < kMainSets; ++k) {
    audio_mem_free(main_pools_[k], false);
    main_pools_[k] = nullptr;
    main_ports_[k].channels = 0;
    main_ports_[k].buffer = nullptr;
  }
  for (uint32_t k = 0; k < kMaxIndexedPorts; ++k) {
    audio_mem_free(indexed_pools_[k], false);
    indexed_pools_[k] = nullptr;
    indexed_ports_[k].channels = 0;
    indexed_ports_[k].buffer = nullptr;
  }
  indexed_count_ = 0;
  voiced_count_ = 0;
}

bool AudioOutput::audio_output_start(OutputEntry render_entry, OutputEntry post_render_entry,
                                     void* context, uint32_t extra_sets) {
  if (extra_sets > kMaxIndexedPorts) {
    audio_error_printf("audio output: %u extra mix sets clamped to %u", extra_sets,
                       kMaxIndexedPorts);
    extra_sets = kMaxIndexedPorts;
  }
  auto make_pool = [this](uint32_t channels) -> float* {
    const uint32_t bytes = (n_ + 1) * SetBytes(channels);
    auto* pool = static_cast<float*>(audio_mem_alloc(bytes + kPoolSpareBytes, kPoolAlignment, false));
    if (pool) std::memset(pool, 0, bytes);
    return pool;
  };
  for (uint32_t k = 0; k < kMainSets; ++k) {
    main_pools_[k] = make_pool(kMainSetChannels[k]);
    if (!main_pools_[k]) {
      FreePools();
      return false;
    }
    main_ports_[k].channels = kMainSetChannels[k];
    main_ports_[k].buffer = main_pools_[k];
  }
  for (uint32_t k = 0; k < extra_sets; ++k) {
    indexed_pools_[k] = make_pool(1);
    if (!indexed_pools_[k]) {
      FreePools();
      return false;
    }
    indexed_ports_[k].channels = 1;
    indexed_ports_[k].buffer = indexed_pools_[k];
  }
  indexed_count_ = extra_sets;
  voiced_count_ = extra_sets < kMaxPlatformVoices ? extra_sets : kMaxPlatformVoices;
  main_read_ = true;
  for (uint32_t k = 0; k < kMaxIndexedPorts; ++k) indexed_read_[k] = k < voiced_count_;
  if (extra_sets > kMaxPlatformVoices) {
    audio_error_printf("audio output: only %u of %u extra mix sets get a platform voice",
                       kMaxPlatformVoices, extra_sets);
  }
  render_entry_ = render_entry;
  post_render_entry_ = post_render_entry;
  context_ = context;
  return true;
}

bool AudioOutput::audio_output_run_thread() {
  stop_ = false;
  return audio_thread_start(0);
}

bool AudioOutput::audio_output_stop(uint32_t timeout_ms) {
  stop_.store(true, std::memory_order_release);
  audio_output_wake();
  CaptureChanged();
  return audio_thread_join(timeout_ms);
}

AudioPortTable* AudioOutput::indexed_port(uint32_t k) {
  if (k >= indexed_count_) {
    if (!index_warned_.exchange(true)) {
      audio_error_printf("audio output: extra mix set %u refused (%u built)", k, indexed_count_);
    }
    return nullptr;
  }
  return &indexed_ports_[k];
}

float* AudioOutput::main_set(MainSet kind, uint32_t b) const {
  if (!main_pools_[kind] || b > n_) return nullptr;
  return main_pools_[kind] + size_t{b} * kMainSetChannels[kind] * kAudioBlockSamples;
}

float* AudioOutput::indexed_set(uint32_t k, uint32_t b) const {
  if (k >= kMaxIndexedPorts || !indexed_pools_[k] || b > n_) return nullptr;
  return indexed_pools_[k] + size_t{b} * kAudioBlockSamples;
}

void AudioOutput::audio_output_prepare_buffers(uint32_t b) {
  for (uint32_t k = kMainSets; k-- > 0;) {  // six, five, two, one
    if (float* set = main_set(static_cast<MainSet>(k), b)) {
      main_ports_[k].buffer.store(set, std::memory_order_relaxed);
      audio_clear_buffers(set, kMainSetChannels[k]);
    }
  }
  for (uint32_t k = 0; k < indexed_count_; ++k) {
    float* set = indexed_set(k, b);
    indexed_ports_[k].buffer.store(set, std::memory_order_relaxed);
    audio_clear_buffers(set, 1);
  }
}

TakenFrame AudioOutput::audio_output_take_buffers() {
  TakenFrame frame;
  const uint32_t h = write_counter_.load(std::memory_order_acquire);
  const uint32_t m = read_counter_.load(std::memory_order_relaxed);
  if ((h - 1) % n_ == m % n_) {
    // Nothing new: silence rather than the newest frame again, which would buzz at the
    // frame rate while the producer stalls.
    underrun_count_.fetch_add(1, std::memory_order_relaxed);
    return frame;
  }
  const uint32_t s = (read_counter_.fetch_add(1, std::memory_order_seq_cst) + 1) % n_ + 1;
  for (uint32_t k = 0; k < kMainSets; ++k) frame.sets[k] = main_set(static_cast<MainSet>(k), s);
  WakeForRoom();
  return frame;
}

const float* AudioOutput::audio_output_take_indexed_buffer(uint32_t k) {
  if (k >= indexed_count_) return nullptr;
  const uint32_t h = indexed_write_counters_[k].load(std::memory_order_acquire);
  const uint32_t m = indexed_read_counters_[k].load(std::memory_order_relaxed);
  if ((h - 1) % n_ == m % n_) {
    indexed_underruns_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  const uint32_t s = (indexed_read_counters_[k].fetch_add(1, std::memory_order_seq_cst) + 1) % n_ + 1;
  WakeForRoom();
  return indexed_set(k, s);
}

void AudioOutput::RenderAndPublish() {
  audio_output_prepare_buffers(0);
  if (render_entry_) render_entry_(context_);
  const uint32_t s = write_counter_.load(std::memory_order_relaxed) % n_ + 1;
  for (uint32_t k = kMainSets; k-- > 0;) {
    if (float* set = main_set(static_cast<MainSet>(k), s)) {
      std::memcpy(set, main_set(static_cast<MainSet>(k), 0), SetBytes(kMainSetChannels[k]));
    }
  }
  for (uint32_t k = 0; k < indexed_count_; ++k) {
    const uint32_t si = indexed_write_counters_[k].load(std::memory_order_relaxed) % n_ + 1;
    std::memcpy(indexed_set(k, si), indexed_set(k, 0), kAudioBlockBytes);
  }
  // Published after the copies, so a taken set is always complete.
  write_counter_.fetch_add(1, std::memory_order_release);
  for (uint32_t k = 0; k < indexed_count_; ++k) {
    indexed_write_counters_[k].fetch_add(1, std::memory_order_release);
  }
  frames_.fetch_add(1, std::memory_order_relaxed);
}

bool AudioOutput::has_reader() const {
  if (main_read_) return true;
  for (uint32_t k = 0; k < indexed_count_; ++k) {
    if (indexed_read_[k]) return true;
  }
  return false;
}

void AudioOutput::set_lead_frames(uint32_t frames) {
  lead_frames_.store(std::clamp(frames, 1u, n_ > 1 ? n_ - 1 : 1u), std::memory_order_relaxed);
}

void AudioOutput::GrowLeadAfterUnderruns() {
  if (!lead_filled_.load(std::memory_order_relaxed)) return;
  const uint32_t underruns = underrun_count_.load(std::memory_order_relaxed);
  const uint32_t lead = lead_frames();
  if (underruns == underruns_answered_) {
    // The clock is read only while there is a grown lead to bring back.
    if (lead > base_lead_frames_) ShrinkLeadAfterQuiet(audio_seconds_now());
    return;
  }
  underruns_answered_ = underruns;
  lead_quiet_since_ = audio_seconds_now();
  if (lead >= n_ - 1) return;
  set_lead_frames(lead + std::max(refill_frames_, 1u));
  // Counted, never logged here: the log's locks are no place for the real-time loop.
  lead_before_change_.store(lead, std::memory_order_relaxed);
  lead_changes_.fetch_add(1, std::memory_order_release);
}

void AudioOutput::ShrinkLeadAfterQuiet(double now) {
  if (now - lead_quiet_since_ < lead_recovery_seconds_) return;
  lead_quiet_since_ = now;
  const uint32_t lead = lead_frames();
  const uint32_t step = std::max(refill_frames_, 1u);
  set_lead_frames(lead > base_lead_frames_ + step ? lead - step : base_lead_frames_);
  lead_before_change_.store(lead, std::memory_order_relaxed);
  lead_changes_.fetch_add(1, std::memory_order_release);
}

void AudioOutput::audio_output_report() {
  const uint32_t changes = lead_changes_.load(std::memory_order_acquire);
  if (changes == lead_changes_reported_) return;
  const uint32_t count = changes - lead_changes_reported_;
  lead_changes_reported_ = changes;
  audio_error_printf("audio output: the output now keeps %u frames ahead of the device (%u before; "
                     "%u change%s since the last line: a miss grows the lead, %.0f s without one "
                     "brings it back)",
                     lead_frames(), lead_before_change_.load(std::memory_order_relaxed), count,
                     count == 1 ? "" : "s", lead_recovery_seconds_);
}

void AudioOutput::StampPass(bool burst) {
  const double delay = start_delay();
  if (delay <= 0.0) {
    cutoff_set_ = false;
    return;
  }
  const double now = audio_seconds_now();
  const double next = pass_time_ + pass_period_;
  // How far the frame's moment lies past its render. Far behind (a stall), following the clock
  // would add the stall to every later cue: it starts afresh at the wall clock. Past the start
  // delay (a burst longer than a device period, after a late wake or while the lead grows), a
  // request for that moment might not be posted yet: the frame stands at the delay, the latest
  // moment that is sure to be complete, and the bursts after it bring the clock back in step.
  const double ahead = next - now;
  if (!pass_clock_set_ || ahead < -2.0 * delay) {
    pass_time_ = now;
    pass_clock_set_ = true;
    pass_clock_resets_.fetch_add(1, std::memory_order_relaxed);
  } else if (ahead > delay) {
    pass_time_ = now + delay;
    pass_clock_held_.fetch_add(1, std::memory_order_relaxed);
  } else if (burst) {
    // Only a burst's first frame is rendered at its moment, just after the device's wake: it
    // pulls the clock a twentieth of the way to the wall clock and trims the frame's length, so
    // the clock follows a device that plays slower or faster than the wall clock (SDL's disk
    // driver on a busy machine) while a late wake moves a cue by a twentieth of its lateness.
    // A gap past the bound (the lead's first fill, a long stall's catch-up) is closed at once.
    const double beyond = std::max(std::abs(ahead) - kPassClockPhaseBoundSeconds, 0.0);
    if (beyond > 0.0) pass_clock_resets_.fetch_add(1, std::memory_order_relaxed);
    pass_time_ = next - kPassClockPhaseGain * ahead - std::copysign(beyond, ahead);
    pass_period_ = std::clamp(pass_period_ - kPassClockRateGain * ahead,
                              kFramePeriodSeconds * 0.8, kFramePeriodSeconds * 1.25);
  } else {
    pass_time_ = next;
  }
  cutoff_ = audio_command_stamp_of(pass_time_ - delay);
  cutoff_set_ = true;
}

uint32_t AudioOutput::start_offset(uint32_t stamp) const {
  if (!cutoff_set_) return 0;
  // Seconds from the stamp to the cutoff (the drain took it, so not negative but for a request
  // stamped after a cutoff that went back).
  const double early = static_cast<int32_t>(cutoff_ - stamp) * 1.0e-6;
  const double samples = std::round(kAudioFrameSamples * (1.0 - early / pass_period_));
  return static_cast<uint32_t>(std::clamp(samples, 0.0, double(kAudioFrameSamples - 1)));
}

uint32_t AudioOutput::RoomIn(uint32_t written, uint32_t read) const {
  // The frames published and not yet taken (the read counter starts one below the write
  // counter), against the lead. Switch off: the whole lead, so with the full rotation's lead
  // the next set to write is never the one the platform holds; on: one set less.
  const uint32_t ahead = written - read - 1;
  const uint32_t limit = lead_frames() - (PacingSwitch() ? 1 : 0);
  return ahead < limit ? limit - ahead : 0;
}

uint32_t AudioOutput::RoomFrames() const {
  uint32_t least = n_;
  if (main_read_) {
    least = RoomIn(write_counter_.load(std::memory_order_relaxed),
                   read_counter_.load(std::memory_order_seq_cst));
  }
  // Every rotation a platform voice reads paces the loop, so none is overrun; one nobody reads
  // (its voice refused) would stop the loop for good once full.
  for (uint32_t k = 0; k < indexed_count_; ++k) {
    if (!indexed_read_[k]) continue;
    const uint32_t r = RoomIn(indexed_write_counters_[k].load(std::memory_order_relaxed),
                              indexed_read_counters_[k].load(std::memory_order_seq_cst));
    if (r < least) least = r;
  }
  return least;
}

void AudioOutput::WakeForRoom() {
  if (!waiting_.load(std::memory_order_seq_cst)) return;
  // A short lead still refills before it runs dry.
  const uint32_t lead = lead_frames();
  const uint32_t burst = lead > 1 ? std::clamp(refill_frames_, 1u, lead - 1) : 1;
  if (RoomFrames() >= burst) audio_output_wake();
}

bool AudioOutput::RotationFull() const { return RoomFrames() == 0; }

bool AudioOutput::WaitWake(uint32_t seen) {
  if (stop_.load(std::memory_order_acquire)) return false;
  SleepOn(&wake_word_, seen);
  return !stop_.load(std::memory_order_acquire);
}

void AudioOutput::SleepOn(const std::atomic<uint32_t>* word, uint32_t seen) {
  wait_count_.fetch_add(1, std::memory_order_acq_rel);
  sleeping_.store(true, std::memory_order_release);
  slept_ = true;
  zev::kernel::WaitOnAddress(word, seen, guard_ms_.load(std::memory_order_relaxed));
  sleeping_.store(false, std::memory_order_release);
}

void AudioOutput::Pace() {
  if (!has_reader()) {
    PaceNullSink();
    return;
  }
  // The flag goes up before the counters are read again: a take that lands after that read sees
  // it and wakes, one that landed before it is seen by the read.
  waiting_.store(true, std::memory_order_seq_cst);
  for (;;) {
    const uint32_t seen = WakeSeen();
    // A capture that begins meanwhile is not held back by the rotation: its begin wakes no
    // loop, so the guard time bounds how long it waits to be seen.
    if (!RotationFull() || g_capture.active_hint.load(std::memory_order_acquire)) break;
    if (!lead_filled_.load(std::memory_order_relaxed)) {
      underruns_answered_ = underrun_count_.load(std::memory_order_relaxed);
      underruns_at_fill_.store(underruns_answered_, std::memory_order_relaxed);
      lead_filled_.store(true, std::memory_order_release);
    }
    if (!WaitWake(seen)) break;
  }
  waiting_.store(false, std::memory_order_relaxed);
}

void AudioOutput::PaceNullSink() {
  if (!null_sink_logged_) {
    null_sink_logged_ = true;
    audio_error_printf("audio output: no platform voice reads the output; it renders to %s",
                       "the null sink, paced by the clock");
  }
  null_sink_frames_.fetch_add(1, std::memory_order_relaxed);
  const double now = audio_seconds_now();
  if (null_sink_due_ == 0.0 || now - null_sink_due_ > kNullSinkCatchUpFrames * kFramePeriodSeconds) {
    null_sink_due_ = now;
  }
  null_sink_due_ += kFramePeriodSeconds;
  for (double left = null_sink_due_ - audio_seconds_now(); left > 0.0;
       left = null_sink_due_ - audio_seconds_now()) {
    if (stop_.load(std::memory_order_acquire)) return;
    zev::kernel::WaitOnAddress(&wake_word_, WakeSeen(), static_cast<uint32_t>(left * 1000.0) + 1);
  }
}

bool AudioOutput::audio_output_step() {
  if (RotationFull()) return false;
  RenderAndPublish();
  if (post_render_entry_) post_render_entry_(context_);
  g_output_period_counter.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void AudioOutput::begin() {
  const zev::kernel::ThreadUrgency urgency = zev::kernel::SetCurrentThreadUrgent();
  static constexpr const char* kUrgencyNames[] = {"ordinary", "raised", "real-time"};
  audio_debug_printf("audio output thread: %s scheduling",
                     kUrgencyNames[static_cast<int>(urgency)]);
}

bool AudioOutput::CaptureFrame() {
  uint32_t generation = 0;
  {
    std::lock_guard hold(g_capture.lock);
    if (!g_capture.active) return false;
    generation = g_capture.generation;
    if (generation != capture_generation_) {
      capture_generation_ = generation;
      captured_ = 0;
    }
    if (CaptureSecondsLeftLocked() > kCaptureBudgetThreshold) {
      g_capture.hook(main_set(kSixSet, 0), kMainSetChannels[kSixSet], kAudioFrameSamples);
      ++captured_;
    }
  }
  // Out of time: wait for more, the capture's end or a stop.
  for (;;) {
    const uint32_t seen = g_capture.changed.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return true;
    {
      std::lock_guard hold(g_capture.lock);
      if (!g_capture.active || g_capture.generation != generation ||
          CaptureSecondsLeftLocked() > kCaptureBudgetThreshold) {
        return true;
      }
    }
    SleepOn(&g_capture.changed, seen);
  }
}

double AudioOutput::CaptureSecondsLeftLocked() const {
  return g_capture.requested - double(captured_) * kCaptureFrameSeconds;
}

void AudioOutput::run(uint32_t) {
  base_lead_frames_ = lead_frames();
  while (!stop_.load(std::memory_order_acquire)) {
    const bool switch_now = PacingSwitch();
    if (switch_now != pacing_state_) {
      pacing_state_ = switch_now;
      for (zev::audio::Voice* voice : platform_voices_) {
        if (voice) zev::audio::xaudio_voice_poll(voice, 0);
      }
    }
    const uint32_t seen = WakeSeen();
    if (!started()) {
      WaitWake(seen);
      continue;
    }
    GrowLeadAfterUnderruns();
    StampPass(slept_);
    slept_ = false;
    RenderAndPublish();
    // A frame no capture took is paced like any other, so the loop never races.
    if (!g_capture.active_hint.load(std::memory_order_acquire) || !CaptureFrame()) Pace();
    if (post_render_entry_) post_render_entry_(context_);
    g_output_period_counter.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace title
