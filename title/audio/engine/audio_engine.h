// `AudioEngine`: the one object at the centre of the audio runtime. The title creates it once
// from an `AudioEngineParams` block and starts it; from then on every thread reaches it through
// `AudioEngineInterface`, whose requests travel through the command ring to the output thread.
// The engine owns the ring, the engine lock, the output object (built by each start, destroyed
// by stop), the layout block and the stage timers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/base/audio_containers.h"
#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/base/command_ring.h"
#include "audio/base/engine_core.h"
#include "audio/engine/engine_statistics.h"
#include "audio/engine/graph_manager.h"
#include "audio/engine/stage_timer.h"
#include "audio/engine/streamer.h"
#include "audio/graph/audio_image.h"
#include "runtime/kernel/sync.h"

namespace title {

class AudioOutput;

struct AudioEngineParams {
  uint32_t ring_bytes = 524288;        // a multiple of 4
  uint32_t output_config = 1;          // extra mono mix sets, at most kMaxExtraMixSets
  uint32_t graph_pool_bytes = 1048576;  // a multiple of 1024
  uint8_t flag = 1;                    // not read by the engine
  AudioMemoryHooks hooks;
};

inline constexpr uint32_t kMaxExtraMixSets = 8;
inline constexpr uint32_t kGraphPoolGranule = 1024;

// Null when the block is acceptable; otherwise the name of the first field it breaks.
const char* audio_engine_params_fault(const AudioEngineParams& params);

using AudioRenderHook = void (*)(void* argument);

class AudioEngineInterface {
 public:
  virtual ~AudioEngineInterface() = default;
  // Builds the output object and starts its thread; a second start changes nothing. 1.
  virtual uint32_t engine_start() = 0;
  // Stops and joins the output thread, then destroys the output; the next start builds anew.
  virtual void engine_stop() = 0;
  virtual AudioImageList* engine_image_list() = 0;
  virtual GraphManager* engine_graph_manager() = 0;
  // Posts a value into a control's inline record; 0 when the ring was full or the record null.
  virtual uint32_t engine_set_control(void* op, float* destination, float value) = 0;
  virtual uint32_t engine_set_vector(void* op, float* destination, const float xyz[3]) = 0;
  virtual void engine_set_suspended(bool suspended) = 0;
  virtual bool engine_suspended() const = 0;
  virtual void engine_set_render_hooks(AudioRenderHook pre, AudioRenderHook post) = 0;
  virtual void engine_set_print_hooks(AudioPrintHook debug, AudioPrintHook error) = 0;
  // Posts new points (the rest of the layout kept); 0 when refused or the ring was full.
  virtual uint32_t engine_output_layout_set(const float* points, uint32_t count) = 0;
  // Posts a whole layout; 0 when refused (logged) or the ring was full.
  virtual uint32_t engine_output_layout_post(const OutputLayoutRequest& request) = 0;
  // The fifteen live counts, then T1, T2, T4, T5, T6 and T7 (newest samples, or their
  // averages), in microseconds.
  virtual AudioEngineStatistics engine_get_statistics(bool averages) const = 0;
  virtual AudioOutput* engine_output() = 0;
  // Hands a block of reverb environment values to the output's platform voice `voice`
  // (the title passes voice 0); nothing while the engine has no output.
  virtual void engine_set_effect_params(const void* params, uint32_t voice) = 0;
  // Per frame on the title's thread: the music-control word and deferred clean-up.
  virtual void audio_engine_update() = 0;
  // The music player's level (the level submix's front gain, 0..1) and its mode word; nothing
  // while the engine has no output.
  virtual void engine_set_output_level(float value) = 0;
  virtual void engine_set_output_word(uint32_t value) = 0;
  // The main voice's processing object's word (its parameter 4); nothing while not started.
  virtual void engine_set_voice_word(uint32_t value) = 0;
  // A byte the engine keeps for the title and never reads itself.
  virtual void engine_set_aux_byte(uint8_t value) = 0;
  // Lets a waiting output loop look again at once; nothing while not started.
  virtual void engine_wake_output() = 0;
};

class AudioEngine final : public AudioEngineInterface, public AudioEngineCore {
 public:
  explicit AudioEngine(const AudioEngineParams& params);
  ~AudioEngine() override;

  uint32_t engine_start() override { return Start(true); }
  // As engine_start, without the output thread: the caller renders with the output's
  // audio_output_step (the offline renderer steps frames and passes in turn this way).
  uint32_t engine_start_stepped() { return Start(false); }
  void engine_stop() override;
  // As engine_stop; false when a thread did not end within the join limit. Its memory is then
  // left to it (the output, its platform voices and the open stack's voices are kept to the
  // process's end), every later stop answers false too, and the caller must not free the engine
  // or anything the engine's threads read (graphs, sample data).
  bool engine_stop_joined();
  // How long a stop waits for each engine thread (kThreadJoinMs unless a test shortens it).
  void set_join_limit_ms(uint32_t ms) { join_limit_ms_ = ms; }
  AudioImageList* engine_image_list() override { return &image_list_; }
  GraphManager* engine_graph_manager() override { return &graph_manager_; }
  uint32_t engine_set_control(void* op, float* destination, float value) override;
  uint32_t engine_set_vector(void* op, float* destination, const float xyz[3]) override;
  void engine_set_suspended(bool suspended) override { suspended_ = suspended ? 1 : 0; }
  bool engine_suspended() const override { return suspended_ != 0; }
  void engine_set_render_hooks(AudioRenderHook pre, AudioRenderHook post) override;
  void engine_set_print_hooks(AudioPrintHook debug, AudioPrintHook error) override;
  uint32_t engine_output_layout_set(const float* points, uint32_t count) override;
  uint32_t engine_output_layout_post(const OutputLayoutRequest& request) override;
  AudioEngineStatistics engine_get_statistics(bool averages) const override;
  AudioOutput* engine_output() override { return output_.get(); }
  void engine_set_effect_params(const void* params, uint32_t voice) override;
  void audio_engine_update() override;
  void engine_set_output_level(float value) override;
  void engine_set_output_word(uint32_t value) override;
  void engine_set_voice_word(uint32_t value) override;
  void engine_set_aux_byte(uint8_t value) override { aux_byte_.store(value, std::memory_order_relaxed); }
  void engine_wake_output() override;
  uint8_t aux_byte() const { return aux_byte_.load(std::memory_order_relaxed); }
  // 1 while the music player says the title controls music playback (read each update).
  uint32_t music_control() const { return music_control_.load(std::memory_order_relaxed); }

  // The render callback: one frame, on the output thread (see render_callback.cpp).
  void audio_render_callback();
  // The post-render entry of the output loop: the post-render hook, once per frame.
  void audio_post_render();

  const EngineStageTimer& timer(int index) const { return timers_[index]; }
  StreamObject& streamer() { return streamer_; }

 private:
  uint32_t Start(bool run_thread);
  static void ExecuteCommand(void* engine, uint32_t code, const void* payload, uint32_t bytes,
                             uint32_t stamp);

  AudioImageList image_list_;
  GraphManager graph_manager_;
  StreamObject streamer_;
  zev::kernel::RTL_CRITICAL_SECTION engine_lock_;
  std::unique_ptr<AudioOutput> output_;
  uint32_t output_config_ = 0;
  std::atomic<AudioRenderHook> pre_render_hook_{nullptr};
  std::atomic<AudioRenderHook> post_render_hook_{nullptr};
  std::atomic<uint8_t> suspended_{0};
  std::atomic<uint32_t> music_control_{0};
  std::atomic<uint8_t> aux_byte_{0};
  bool timing_switch_seen_ = false;
  uint32_t join_limit_ms_;
  bool abandoned_ = false;
  // Started without the output thread: the caller steps every frame (its services never defer).
  std::atomic<bool> stepped_{false};  // a thread missed its join: nothing it reaches is freed
  EngineStageTimer timers_[kStageTimerCount];
};

// The engine singleton: created by the first call (the memory hooks are fixed by it), returned
// by later ones. Null, with the field named in the log, when the block is refused or memory
// short.
AudioEngine* audio_engine_create(const AudioEngineParams& params);
AudioEngine* audio_engine_get();
// Stops every engine thread, joins them, then frees the engine; the singleton is null after.
// False when a thread did not end within the join limit: the engine is then kept to the
// process's end (logged), and the caller keeps whatever else the threads read.
bool audio_engine_destroy();
// Keeps an object to the process's end: what an engine thread that missed its join may still
// read (reachable, so leak checkers do not report it).
void audio_keep_for_unjoined_threads(std::shared_ptr<void> object);

}  // namespace title
