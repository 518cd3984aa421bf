#include "audio/cues/cue_engine.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "audio/engine/audio_engine.h"
#include "audio/engine/engine_bind_output.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/engine_lockstep.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/sources/resource_table.h"
#include "runtime/kernel/threads.h"

namespace title {

static_assert(sizeof(AudioReverbParams) == kEffectParamsBytes);
static_assert(offsetof(AudioReverbParams, hf_reference) ==
              offsetof(zev::audio::ReverbEnvironment, hf_reference));

namespace {

CueEngine* g_cue_engine = nullptr;
uint32_t g_cue_engine_generation = 0;

// The link request sub-codes of each kind: binds of port kind a (mono) and b (stereo), undone
// from the bank's end by the unbind of the same kind.
uint32_t LinkSubCode(AudioLinkKind kind) {
  return kind == AudioLinkKind::kFirst ? kGraphBindA : kGraphBindA + 1;
}
uint32_t UnlinkSubCode(AudioLinkKind kind) {
  return kind == AudioLinkKind::kFirst ? kGraphUnbindA : kGraphUnbindA + 1;
}

}  // namespace

CueEngine* audio_cue_engine() { return g_cue_engine; }
void audio_cue_engine_set(CueEngine* engine) {
  g_cue_engine = engine;
  ++g_cue_engine_generation;
}
uint32_t audio_cue_engine_generation() { return g_cue_engine_generation; }

EngineCueEngine::EngineCueEngine(AudioEngine* engine, AudioResourceTable* resources)
    : engine_(engine), resources_(resources) {
  if (engine_) {
    engine_->engine_graph_manager()->graph_manager_watch_collection(&ForgetCollected, this);
  }
}

EngineCueEngine::~EngineCueEngine() {
  if (engine_) engine_->engine_graph_manager()->graph_manager_unwatch_collection(this);
}

void EngineCueEngine::ForgetCollected(void* cue_engine, const GraphInstance* instance) {
  static_cast<EngineCueEngine*>(cue_engine)->ForgetPause(instance);
}

Graph* EngineCueEngine::load_graph(const char* file_name, const char* graph_name) {
  return engine_->engine_graph_manager()->graph_manager_load_graph(file_name, graph_name,
                                                                  resources_, kBankTickDivider);
}

void EngineCueEngine::release_graph(Graph* graph) {
  engine_->engine_graph_manager()->graph_manager_release_graph(graph);
}

GraphInstance* EngineCueEngine::create_instance(Graph* graph) {
  return graph->graph_create_instance();
}

void EngineCueEngine::start_instance(Graph* graph, GraphInstance* instance) {
  graph->graph_start_instance(instance);
}

// Waits for the stop to be executed rather than a fixed time: the release that follows must
// not find the instance still running, and a quick audio thread costs no 100 ms per bank. The
// limit is on the clock, not a count of sleeps (on a busy machine each sleep runs long), and
// counts from the request: stops requested together wait kStopWaitMs in all when no audio
// thread runs them (a stalled output, a capture stepped by the title's frames).
void EngineCueEngine::stop_instance(Graph* graph, GraphInstance* instance) {
  ForgetPause(instance);  // the instance may be destroyed once stopped
  // Refused when already requested; posted now, any earlier entry was another instance's.
  const bool posted_now = graph->graph_stop_instance(instance) != 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
  const auto requested = std::find_if(stop_deadlines_.begin(), stop_deadlines_.end(),
                                      [&](const auto& entry) { return entry.first == instance; });
  if (requested != stop_deadlines_.end()) {
    if (!posted_now) deadline = requested->second;
    stop_deadlines_.erase(requested);
  }
  while (!(instance_flags_get(instance) & kInstanceFinished) &&
         std::chrono::steady_clock::now() < deadline) {
    zev::kernel::Sleep(1);
  }
}

void EngineCueEngine::request_stop(Graph* graph, GraphInstance* instance) {
  ForgetPause(instance);
  if (!graph->graph_stop_instance(instance)) return;
  std::erase_if(stop_deadlines_, [&](const auto& entry) { return entry.first == instance; });
  stop_deadlines_.emplace_back(
      instance, std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs));
}

namespace {

// Whether a pause or resume request of the instance waits for the engine. A request bit the
// engine leaves set by the rules (a pause of a paused instance, a resume of a running one) is
// none: only a pause bit on a running instance or a resume bit on a paused one is.
bool PauseRequestInFlight(const GraphInstance* instance) {
  const uint32_t flags = instance_flags_get(instance);
  const bool paused = (flags & kInstancePaused) != 0;
  return ((flags & kInstancePauseRequested) && !paused) ||
         ((flags & kInstanceResumeRequested) && paused);
}

}  // namespace

void EngineCueEngine::pause_instance(GraphInstance* instance, uint8_t paused) {
  if (!instance) return;
  auto waiting = std::find_if(pauses_.begin(), pauses_.end(),
                              [&](const PauseState& p) { return p.instance == instance; });
  if (waiting != pauses_.end()) {
    waiting->wanted = paused;
  } else if (PauseRequestInFlight(instance) || !PostPause(instance, paused)) {
    // Behind a request in flight, or refused by a full command ring: update() posts it.
    pauses_.push_back(PauseState{instance, paused});
  }
}

bool EngineCueEngine::PostPause(GraphInstance* instance, uint8_t paused) {
  // A request that changes nothing is not posted: it would leave its bit set for good (the
  // manager's rule), which would read as a request in flight once the state changed.
  GraphManager* manager = engine_->engine_graph_manager();
  if (manager->graph_manager_is_paused(instance) == (paused ? 1 : 0)) return true;
  return manager->graph_manager_pause_instance(instance, paused) != 0;
}

void EngineCueEngine::PostPauses() {
  std::erase_if(pauses_, [&](const PauseState& p) {
    return !PauseRequestInFlight(p.instance) && PostPause(p.instance, p.wanted);
  });
}

void EngineCueEngine::ForgetPause(const GraphInstance* instance) {
  std::erase_if(pauses_, [&](const PauseState& p) { return p.instance == instance; });
}

void EngineCueEngine::link(AudioLinkKind kind, GraphInstance* bank, AudioOp* send,
                           GraphInstance* master, AudioOp* return_op) {
  engine_->engine_graph_manager()->graph_manager_post_link(LinkSubCode(kind), bank, send, master,
                                                           return_op);
}

void EngineCueEngine::unlink(AudioLinkKind kind, GraphInstance* bank, AudioOp* send) {
  engine_->engine_graph_manager()->graph_manager_post_unlink(UnlinkSubCode(kind), bank, send);
}

void EngineCueEngine::trigger_cue(AudioOp* cue, GraphInstance* instance) {
  engine_post_trigger(static_cast<CueOp*>(cue), instance);
}

bool EngineCueEngine::set_control(AudioOp* control, GraphInstance* instance, float value) {
  return engine_post_set_control(static_cast<ControlOp*>(control), instance, value) != 0;
}

float EngineCueEngine::get_output(AudioOp* output, GraphInstance* instance) {
  return engine_read_output_locked(static_cast<OutputOp*>(output), instance);
}

bool EngineCueEngine::bind_output(GraphInstance* instance, AudioOp* send) {
  return engine_bind_output(engine_, instance, send);
}

bool EngineCueEngine::bind_output_at(GraphInstance* instance, AudioOp* send, uint32_t index) {
  return engine_bind_output_extra(engine_, instance, send, index);
}

void EngineCueEngine::set_effect_params(const AudioReverbParams& params) {
  last_params_ = params;
  ++params_count_;
  engine_->engine_set_effect_params(&params, kReverbVoice);
}

void EngineCueEngine::set_music_level(float level) { engine_->engine_set_output_level(level); }

void EngineCueEngine::update() {
  PostPauses();
  engine_->audio_engine_update();
  // The audio thread only counts the sounds it refused; they are said here, off its path.
  if (resources_) resources_->report_refused_starts();
  audio_engine_lockstep_frame();  // nothing unless the capture runs in lockstep
}

void EngineCueEngine::wait_ms(uint32_t milliseconds) { zev::kernel::Sleep(milliseconds); }

}  // namespace title
