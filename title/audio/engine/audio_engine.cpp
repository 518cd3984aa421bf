#include "audio/engine/audio_engine.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/base/sample_globals.h"
#include "audio/engine/audio_globals.h"
#include "audio/engine/audio_output.h"
#include "audio/graph/audio_op.h"
#include "audio/sources/deferred_release.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/music_player.h"

namespace title {

namespace {

// How long stop and destruction wait for each engine thread.
constexpr uint32_t kThreadJoinMs = 5000;

// What threads that missed their join may still read, kept to the process's end.
std::mutex g_kept_lock;
std::vector<std::shared_ptr<void>>& Kept() {
  static auto* kept = new std::vector<std::shared_ptr<void>>();  // never destroyed: threads read it
  return *kept;
}

// Guards creation against destruction only: the render pass reads the singleton without it (a
// quit landing mid-pass must never wait on the output thread while that thread waits on this).
std::mutex g_engine_lock;

}  // namespace

const char* audio_engine_params_fault(const AudioEngineParams& params) {
  if (params.ring_bytes == 0 || params.ring_bytes % 4 != 0) return "ring bytes";
  if (params.graph_pool_bytes % kGraphPoolGranule != 0) return "graph pool bytes";
  if (params.output_config > kMaxExtraMixSets) return "extra mix set count";
  return nullptr;
}

AudioEngine::AudioEngine(const AudioEngineParams& params)
    : graph_manager_(&ring_, &image_list_, params.graph_pool_bytes),
      output_config_(params.output_config),
      join_limit_ms_(kThreadJoinMs) {
  zev::kernel::RtlInitializeCriticalSection(&engine_lock_);
  layout_.value_a = kLayoutValueA;
  for (uint32_t i = 0; i < 5; ++i) layout_.points[i] = kLayoutPoints[i];
  engine_layout_recompute(&layout_);
  g_audio_debug_print_hook = nullptr;
  g_audio_error_print_hook = nullptr;
  engine_command_ring_init(&ring_, params.ring_bytes);
  event_count = 0;
  engine_count = 0;
}

AudioEngine::~AudioEngine() {
  if (engine_stop_joined()) {
    // No engine thread is left, so this thread may act as the audio thread: the requests posted
    // since the last pass are carried out (a start as much as a stop), then whatever still plays
    // is stopped and freed with its graph. An engine stopped at any moment so loses no memory.
    if (ring_.capacity) audio_command_drain(&ring_, &AudioEngine::ExecuteCommand, this);
    graph_manager_.graph_manager_stop_all();
    xma_deferred_releases().xma_flush_deferred_releases();
  }
  // Images no graph took are the engine's to free.
  while (!image_list_.empty()) audio_image_unload(&image_list_, image_list_.back());
}

uint32_t AudioEngine::Start(bool run_thread) {
  if (output_) return 1;
  stepped_.store(!run_thread, std::memory_order_relaxed);
  auto output = std::make_unique<AudioOutput>(kOutputBuffersPerPool);
  const bool built = output->audio_output_start(
      [](void* engine) { static_cast<AudioEngine*>(engine)->audio_render_callback(); },
      [](void* engine) { static_cast<AudioEngine*>(engine)->audio_post_render(); }, this,
      output_config_);
  output->set_music_control(&music_control_);
  if (!built) {
    TITLE_LOG_ERROR(audio_log_category(),
                    "audio engine: the output's mix sets cannot be allocated");
    return 1;
  }
  // On the open audio stack, when there is one. A running thread with no stack has no reader:
  // it renders to the capture or the null sink rather than filling its rotation once and stopping.
  if (!output->audio_output_start_voices() && run_thread && !zev::audio::xaudio_is_open()) {
    output->audio_output_detach_readers();
  }
  // Stored before the thread starts, which hands it over: the thread's render callback reads it.
  output_ = std::move(output);
  if (run_thread && !output_->audio_output_run_thread()) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine: the output thread cannot be started");
    output_.reset();
    return 1;
  }
  output_->set_started(true);
  if (!streamer_.running()) streamer_.worker_start();
  xma_deferred_releases().start();
  sample_stream_access_set(&streamer_);
  return 1;
}

void AudioEngine::engine_stop() { engine_stop_joined(); }

bool AudioEngine::engine_stop_joined() {
  // Threads, then voices, then memory: nothing may run on memory that is about to go. The threads
  // stop first because a voice's destruction waits for the platform's render pass, which a slow
  // machine runs back to back: stopping the output thread after the voices made its stop wait on
  // that too. A platform voice left without its producer plays silence, not stale sets.
  const bool started = output_ != nullptr;  // a second stop (the destructor's) traces nothing
  if (started) {
    // The run's account of the output: what a player heard as gaps is the underruns.
    TITLE_LOG_INFO(audio_log_category(),
                   "audio engine: %u frames rendered, %u underruns (%u on extra sets), %u frames "
                   "to the null sink; %u underruns in play (after the lead first filled)",
                   output_->frames_rendered(), output_->underrun_count(),
                   output_->indexed_underruns(), output_->null_sink_frames(),
                   output_->underruns_in_play());
  }
  if (abandoned_) return false;  // the thread may still run: no stop can be trusted again
  bool output_joined = true;
  if (output_ && !output_->audio_output_stop(join_limit_ms_)) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine: the output thread did not end");
    output_joined = false;
  }
  const bool streamer_joined = streamer_.worker_stop(join_limit_ms_);
  if (!streamer_joined) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine: the streaming worker did not end");
  }
  if (started) {
    TITLE_LOG_DEBUG(audio_log_category(), "audio engine: output thread and streamer joined");
  }
  if (sample_stream_access() == &streamer_) sample_stream_access_set(nullptr);
  if (output_joined && streamer_joined) {
    if (output_) output_->audio_output_stop_voices();
    if (started) TITLE_LOG_DEBUG(audio_log_category(), "audio engine: platform voices destroyed");
    output_.reset();
    return true;
  }
  // A thread may still be inside a pass: the output and its platform voices stay as they are
  // (the open stack keeps its voices past its shutdown), never joined again without a limit by
  // the output's destructor, and the engine refuses to free anything from here on.
  abandoned_ = true;
  if (zev::audio::xaudio_is_open()) zev::audio::xaudio_leave_voices();
  if (output_) audio_keep_for_unjoined_threads(std::shared_ptr<AudioOutput>(output_.release()));
  return false;
}

uint32_t AudioEngine::engine_set_control(void* op, float* destination, float value) {
  if (!destination) return 0;
  const StoreValuePayload payload{op, destination, value};
  return audio_command_post(&ring_, kCommandStoreValue, sizeof payload, &payload);
}

uint32_t AudioEngine::engine_set_vector(void* op, float* destination, const float xyz[3]) {
  if (!destination) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(xyz[i])) {
      AUDIO_ASSERT(false, "non-finite vector component");
      break;
    }
  }
  const SetVectorPayload payload{op, destination, xyz[0], xyz[1], xyz[2]};
  return audio_command_post(&ring_, kCommandSetVector, sizeof payload, &payload);
}

void AudioEngine::engine_set_render_hooks(AudioRenderHook pre, AudioRenderHook post) {
  pre_render_hook_ = pre;
  post_render_hook_ = post;
}

void AudioEngine::engine_set_print_hooks(AudioPrintHook debug, AudioPrintHook error) {
  g_audio_debug_print_hook = debug;
  g_audio_error_print_hook = error;
}

uint32_t AudioEngine::engine_output_layout_set(const float* points, uint32_t count) {
  OutputLayoutRequest request;
  request.point_count = count;
  request.value_a = layout_.value_a;
  request.mode_value = layout_.mode_value;
  request.mode_byte = layout_.mode_byte;
  for (uint32_t i = 0; i < count && i < OutputLayoutBlock::kMaxPoints; ++i) {
    request.points[i] = points[i];
  }
  return engine_output_layout_post(request);
}

uint32_t AudioEngine::engine_output_layout_post(const OutputLayoutRequest& request) {
  if (const char* fault = output_layout_request_fault(request)) {
    audio_error_printf("audio layout refused: %s", fault);
    return 0;
  }
  return audio_command_post(&ring_, kCommandLayout, sizeof request, &request);
}

AudioEngineStatistics AudioEngine::engine_get_statistics(bool averages) const {
  AudioEngineStatistics stats{};
  engine_statistics_fill(&stats, image_list_);
  constexpr int kReported[kReportedStageTimers] = {kT1PreRender, kT2Drain,      kT4Tick,
                                                   kT5Graphs,    kT6PostRender, kT7Streamer};
  for (int i = 0; i < kReportedStageTimers; ++i) {
    const EngineStageTimer& t = timers_[kReported[i]];
    stats.stage_times[i] = (averages ? t.average : t.samples[t.sample_index]) * kStageTimeScale;
  }
  return stats;
}

void AudioEngine::audio_engine_update() {
  graph_manager_.graph_manager_update();
  // The output loop only counts what it would say; it is said here, off the real-time path.
  if (output_) output_->audio_output_report();
  // The diagnostic switches: timing follows its switch (only on a change, so a caller that
  // set timing itself keeps it); the trace switch asks the next pass for its lines.
  const bool timing = tunable_flag_value(audio_graph_timing);
  if (timing != timing_switch_seen_) {
    timing_switch_seen_ = timing;
    graph_manager_.set_timing_enabled(timing);
  }
  if (tunable_flag_value(audio_update_trace)) {
    GraphManager::update_trace.store(1, std::memory_order_relaxed);
  }
  int32_t answer = 0;
  // A failed query leaves a reply that cannot be trusted: the title then has no control.
  if (zev::kernel::XMPTitleHasPlaybackControl(&answer) != 0) answer = 0;
  music_control_.store(answer == 1 ? 1u : 0u, std::memory_order_relaxed);
  // The runtime's player has no thread of its own: it hands its packet once per title frame.
  zev::kernel::XMPStepMusic();
}

void AudioEngine::ExecuteCommand(void* context, uint32_t code, const void* payload,
                                 uint32_t bytes, uint32_t stamp) {
  auto* engine = static_cast<AudioEngine*>(context);
  auto refuse = [&](uint32_t expected) {
    if (bytes == expected) return false;
    audio_error_printf("audio command %u refused: payload of %u bytes, expected %u", code, bytes,
                       expected);
    return true;
  };
  switch (code) {
    case kCommandStoreValue: {
      if (refuse(sizeof(StoreValuePayload))) return;
      StoreValuePayload p;
      std::memcpy(&p, payload, sizeof p);
      *p.destination = p.value;
      return;
    }
    case kCommandSetVector: {
      if (refuse(sizeof(SetVectorPayload))) return;
      SetVectorPayload p;
      std::memcpy(&p, payload, sizeof p);
      p.destination[0] = p.x;
      p.destination[1] = p.y;
      p.destination[2] = p.z;
      const float sum = p.x * p.x + p.y * p.y + p.z * p.z;
      p.destination[3] = sum == 0.0f ? kAudioBaseConstant : std::sqrt(sum);
      return;
    }
    case kCommandDeliverEvent: {
      if (refuse(sizeof(DeliverEventPayload))) return;
      DeliverEventPayload p;
      std::memcpy(&p, payload, sizeof p);
      // A cue starts its sound where its request falls in the frame (0 without a real-time
      // output, and at the engine's end, when the output is gone).
      const uint32_t offset = engine->output_ ? engine->output_->start_offset(stamp) : 0;
      static_cast<AudioOp*>(p.op)->deliver_request_event(static_cast<uint8_t*>(p.inline_area),
                                                         offset);
      return;
    }
    case kCommandLayout: {
      if (refuse(sizeof(OutputLayoutRequest))) return;
      OutputLayoutRequest request;
      std::memcpy(&request, payload, sizeof request);
      output_layout_apply(&engine->layout_, request);
      return;
    }
    case kCommandGraph:
      engine->graph_manager_.graph_manager_execute(payload, bytes);
      return;
  }
}

AudioEngine* audio_engine_create(const AudioEngineParams& params) {
  std::lock_guard<std::mutex> hold(g_engine_lock);
  audio_memory_fix_hooks(params.hooks);
  if (AudioEngine* engine = audio_engine_get()) return engine;
  if (const char* field = audio_engine_params_fault(params)) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine refused: bad %s", field);
    return nullptr;
  }
  auto* engine = new (std::nothrow) AudioEngine(params);
  if (!engine || engine->ring().capacity == 0) {
    TITLE_LOG_ERROR(audio_log_category(), "audio engine: no memory");
    delete engine;
    return nullptr;
  }
  audio_engine_core_set(engine);
  return engine;
}

AudioEngine* audio_engine_get() { return static_cast<AudioEngine*>(audio_engine_core()); }

bool audio_engine_destroy() {
  std::lock_guard<std::mutex> hold(g_engine_lock);
  AudioEngine* engine = audio_engine_get();
  if (!engine) return true;
  // The threads are joined while the singleton still names the engine they run on; no engine
  // thread takes g_engine_lock, so holding it here blocks nobody they wait for.
  if (!engine->engine_stop_joined()) {
    // A thread outlived the join limit: its memory is left to it rather than freed under it.
    audio_engine_core_set(nullptr);
    audio_keep_for_unjoined_threads(std::shared_ptr<AudioEngine>(engine));
    TITLE_LOG_ERROR(audio_log_category(),
                    "audio engine: a thread did not end within the join limit; the engine and "
                    "what its threads read are left to the process's end");
    return false;
  }
  audio_engine_core_set(nullptr);
  delete engine;
  return true;
}

void audio_keep_for_unjoined_threads(std::shared_ptr<void> object) {
  std::lock_guard<std::mutex> hold(g_kept_lock);
  Kept().push_back(std::move(object));
}

}  // namespace title
