// The render callback: one frame of the engine on the output thread.
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/sources/deferred_release.h"

namespace title {

std::atomic<uint32_t> g_audio_stage_marker{0};

namespace {

// Times the bracketed work into a stage timer.
template <typename Work>
void Timed(EngineStageTimer* timer, Work&& work) {
  const double before = audio_seconds_now();
  work();
  engine_stage_timer_add(timer, static_cast<float>(audio_seconds_now() - before));
}

}  // namespace

void AudioEngine::audio_render_callback() {
  g_audio_stage_marker = 0;
  if (suspended_.load(std::memory_order_acquire)) return;
  if (AudioRenderHook pre = pre_render_hook_.load(std::memory_order_acquire)) {
    Timed(&timers_[kT1PreRender], [pre] { pre(nullptr); });
  }
  Timed(&timers_[kT2Drain], [this] {
    g_audio_stage_marker = 1;
    zev::kernel::RtlEnterCriticalSection(&engine_lock_);
    // A real-time output hands each frame the moment its requests are due by.
    audio_command_drain(&ring_, &AudioEngine::ExecuteCommand, this,
                        output_ ? output_->command_cutoff() : nullptr);
    g_audio_stage_marker = 2;
  });
  Timed(&timers_[kT7Streamer], [this] {
    g_audio_stage_marker = 3;
    // The output thread never waits for the title's hold on the streamer: it serves next frame.
    streamer_.stream_service(!stepped_.load(std::memory_order_relaxed));
    g_audio_stage_marker = 4;
  });
  Timed(&timers_[kT4Tick], [this] {
    // The changed byte stays up until every op has had a control frame to see the change.
    if (graph_manager_.graph_manager_tick_instances(tick_counter())) layout_.changed = 0;
    g_audio_stage_marker = 5;
    zev::kernel::RtlLeaveCriticalSection(&engine_lock_);
  });
  Timed(&timers_[kT5Graphs], [this] { graph_manager_.graph_manager_run_graphs(tick_counter()); });
  // Decoder streams the voices gave up in this frame: no pass uses them any more.
  xma_deferred_releases().xma_flush_deferred_releases();
  tick_counter_.fetch_add(1, std::memory_order_relaxed);
}

// The post-render hook runs here only, once per frame (not also inside the render callback).
void AudioEngine::audio_post_render() {
  if (suspended_.load(std::memory_order_acquire)) return;
  if (AudioRenderHook post = post_render_hook_.load(std::memory_order_acquire)) {
    Timed(&timers_[kT6PostRender], [post] { post(nullptr); });
  }
  g_audio_stage_marker = 6;
}

}  // namespace title
