// What the cue manager asks of the audio engine, as one small interface: graph loading and
// release, instance start, stop and pause, send-to-return links, cue triggers, control values,
// output reads, the output binding of the master bank and the reverb block. The title's
// implementation forwards to the engine; tests put a recording one in its place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/audio/voices.h"

namespace title {

class AudioEngine;
class AudioOp;
class Graph;
struct AudioResourceTable;
struct GraphInstance;

// The two kinds of send-to-return link between a bank and the master bank: mono audio (a mix1
// send bound to a bus1 return) and stereo audio (mix2 into bus2).
enum class AudioLinkKind : uint8_t { kFirst, kSecond };

// The reverb parameter block handed to output voice 0: twelve words in the order of the
// I3DL2 parameter set; words 0, 1, 5 and 7 are integers, the others floats. It is the block the
// platform voice's reverb reads, word for word.
using AudioReverbParams = zev::audio::ReverbEnvironment;
// The output voice whose reverb the block drives.
inline constexpr uint32_t kReverbVoice = 0;

class CueEngine {
 public:
  virtual ~CueEngine() = default;
  // The bank's graph (tick divider kBankTickDivider), or null when it cannot be loaded.
  virtual Graph* load_graph(const char* file_name, const char* graph_name) = 0;
  virtual void release_graph(Graph* graph) = 0;
  virtual GraphInstance* create_instance(Graph* graph) = 0;
  virtual void start_instance(Graph* graph, GraphInstance* instance) = 0;
  // Requests the stop and waits (at most kStopWaitMs) until the audio thread has executed it.
  virtual void stop_instance(Graph* graph, GraphInstance* instance) = 0;
  // Requests the stop without waiting: stops requested together run in one pass of the audio
  // thread, and a later stop_instance of the same instance only waits for it.
  virtual void request_stop(Graph* graph, GraphInstance* instance) = 0;
  virtual void pause_instance(GraphInstance* instance, uint8_t paused) = 0;
  virtual void link(AudioLinkKind kind, GraphInstance* bank, AudioOp* send,
                    GraphInstance* master, AudioOp* return_op) = 0;
  virtual void unlink(AudioLinkKind kind, GraphInstance* bank, AudioOp* send) = 0;
  virtual void trigger_cue(AudioOp* cue, GraphInstance* instance) = 0;
  // False when nothing was posted (the command ring was full).
  virtual bool set_control(AudioOp* control, GraphInstance* instance, float value) = 0;
  virtual float get_output(AudioOp* output, GraphInstance* instance) = 0;
  // Binds a master send to the output's main set of its channel count; false when refused.
  virtual bool bind_output(GraphInstance* instance, AudioOp* send) = 0;
  // Binds a mono master send to the output's indexed set `index` (the set platform voice
  // `index` plays); false when refused.
  virtual bool bind_output_at(GraphInstance* instance, AudioOp* send, uint32_t index) = 0;
  virtual void set_effect_params(const AudioReverbParams& params) = 0;
  // The music player's level (0..1): user music plays through the output's level submix at it.
  virtual void set_music_level(float level) = 0;
  // The engine's per-frame work on the main thread (finished instances, released graphs).
  virtual void update() = 0;
  virtual void wait_ms(uint32_t milliseconds) = 0;
};

inline constexpr uint32_t kBankTickDivider = 2;
inline constexpr uint32_t kStopWaitMs = 100;

// The title's implementation over the engine singleton and the resource table. The engine must
// outlive it: it watches the engine's collection of finished instances.
class EngineCueEngine : public CueEngine {
 public:
  EngineCueEngine(AudioEngine* engine, AudioResourceTable* resources);
  ~EngineCueEngine() override;
  EngineCueEngine(const EngineCueEngine&) = delete;
  EngineCueEngine& operator=(const EngineCueEngine&) = delete;
  Graph* load_graph(const char* file_name, const char* graph_name) override;
  void release_graph(Graph* graph) override;
  GraphInstance* create_instance(Graph* graph) override;
  void start_instance(Graph* graph, GraphInstance* instance) override;
  void stop_instance(Graph* graph, GraphInstance* instance) override;
  void request_stop(Graph* graph, GraphInstance* instance) override;
  void pause_instance(GraphInstance* instance, uint8_t paused) override;
  void link(AudioLinkKind kind, GraphInstance* bank, AudioOp* send, GraphInstance* master,
            AudioOp* return_op) override;
  void unlink(AudioLinkKind kind, GraphInstance* bank, AudioOp* send) override;
  void trigger_cue(AudioOp* cue, GraphInstance* instance) override;
  bool set_control(AudioOp* control, GraphInstance* instance, float value) override;
  float get_output(AudioOp* output, GraphInstance* instance) override;
  bool bind_output(GraphInstance* instance, AudioOp* send) override;
  bool bind_output_at(GraphInstance* instance, AudioOp* send, uint32_t index) override;
  void set_effect_params(const AudioReverbParams& params) override;
  void set_music_level(float level) override;
  void update() override;
  void wait_ms(uint32_t milliseconds) override;

  AudioEngine* engine() const { return engine_; }
  AudioResourceTable* resources() const { return resources_; }
  // The last block set_effect_params handed to the engine and how many it handed (tools and
  // tests).
  const AudioReverbParams& last_effect_params() const { return last_params_; }
  uint32_t effect_params_count() const { return params_count_; }
  // Pause states waiting to be posted (tests).
  size_t waiting_pause_count() const { return pauses_.size(); }

 private:
  AudioEngine* engine_;
  AudioResourceTable* resources_;
  // Posts each waiting pause state whose instance has no request in flight any more.
  void PostPauses();
  // Posts the request unless the instance is in that state already; false: the ring was full or
  // the instance is stopping (it then waits here until collected).
  bool PostPause(GraphInstance* instance, uint8_t paused);
  void ForgetPause(const GraphInstance* instance);
  // The engine's collection destroys the instance: a waiting pause of it goes with it (an
  // instance may end without a stop from here, and the next pass would read freed memory).
  static void ForgetCollected(void* cue_engine, const GraphInstance* instance);

  // Stops requested and not yet waited for, with the end of their wait.
  std::vector<std::pair<GraphInstance*, std::chrono::steady_clock::time_point>> stop_deadlines_;
  // Pause states waiting to be posted, forgotten when their instance is stopped from here or
  // collected. The manager marks a request with one flag bit that its execution clears, so a
  // second request posted before the first ran would find its bit cleared by the first ("pause
  // executed without request"): a pause, a resume and a pause within a few frames did that.
  // While a request of an instance is in flight, the state asked for waits here, and update()
  // posts it once the engine has run the one before.
  struct PauseState {
    GraphInstance* instance;
    uint8_t wanted;  // the state last asked for
  };
  std::vector<PauseState> pauses_;
  AudioReverbParams last_params_{};
  uint32_t params_count_ = 0;
};

// The engine reference of the cue manager: null until start-up (and in a silent run); every
// cue, control and output operation does nothing while it is null.
CueEngine* audio_cue_engine();
void audio_cue_engine_set(CueEngine* engine);
// Counts the sets: state kept for one engine (what was last sent to it) is stale once it moves.
uint32_t audio_cue_engine_generation();

}  // namespace title
