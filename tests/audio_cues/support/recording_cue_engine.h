// A cue-manager engine for tests: a real audio engine (not started; the test steps its render
// callback) whose bank graphs come from aobjc text held in memory, with every request the cue
// manager makes written to a log of readable lines ("trigger bank_a:hit", "pause bank_2 1").
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/cues/audio_bank_record.h"
#include "audio/cues/cue_engine.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"
#include "tools/aobjc/aobjc.h"

namespace prismora::test {

class RecordingCueEngine : public title::EngineCueEngine {
 public:
  explicit RecordingCueEngine(title::AudioEngine* engine) : EngineCueEngine(engine, nullptr) {}

  // The bank file `file` holds this program (refused text fails the test).
  void AddFile(const std::string& file, const std::string& text) {
    const aobjc::Result r = aobjc::Assemble({{file, text}});
    ASSERT_TRUE(r.errors.empty()) << file << ": " << r.errors[0];
    files_[file] = r.image;
  }
  // A file that is there but no usable graph.
  void AddBrokenFile(const std::string& file) { files_[file] = {'A', 'O', 'B', 'J', 0, 1}; }

  // The graph is named after its file (bank_2.aob: "bank_2"), so the log tells the six numbered
  // banks, which share one graph name, apart.
  title::Graph* load_graph(const char* file_name, const char*) override {
    const auto found = files_.find(file_name);
    if (found == files_.end()) {
      Log("load " + std::string(file_name) + " missing");
      return nullptr;
    }
    title::Graph* graph = engine()->engine_graph_manager()->graph_manager_load_image(
        found->second.data(), static_cast<uint32_t>(found->second.size()),
        found->first.substr(0, found->first.find('.')).c_str(), nullptr,
        title::kBankTickDivider);
    Log("load " + std::string(file_name) + (graph ? "" : " refused"));
    return graph;
  }
  void release_graph(title::Graph* graph) override {
    Log("release " + Name(graph));
    EngineCueEngine::release_graph(graph);
  }
  title::GraphInstance* create_instance(title::Graph* graph) override {
    return EngineCueEngine::create_instance(graph);
  }
  void start_instance(title::Graph* graph, title::GraphInstance* instance) override {
    Log("start " + Name(graph));
    EngineCueEngine::start_instance(graph, instance);
  }
  // The stop runs at once (one render callback), so no wait is needed.
  void stop_instance(title::Graph* graph, title::GraphInstance* instance) override {
    Log("stop " + Name(graph));
    graph->graph_stop_instance(instance);
    engine()->audio_render_callback();
  }
  // Only queued: the next render callback runs it.
  void request_stop(title::Graph* graph, title::GraphInstance* instance) override {
    Log("request stop " + Name(graph));
    graph->graph_stop_instance(instance);
  }
  void pause_instance(title::GraphInstance* instance, uint8_t paused) override {
    Log("pause " + Name(instance->graph) + " " + std::to_string(paused));
    EngineCueEngine::pause_instance(instance, paused);
  }
  void link(title::AudioLinkKind kind, title::GraphInstance* bank, title::AudioOp* send,
            title::GraphInstance* master, title::AudioOp* return_op) override {
    Log(std::string(kind == title::AudioLinkKind::kFirst ? "link1 " : "link2 ") +
        Name(bank->graph) + ":" + send->name() + "->" + Name(master->graph) + ":" +
        return_op->name());
    EngineCueEngine::link(kind, bank, send, master, return_op);
  }
  void unlink(title::AudioLinkKind kind, title::GraphInstance* bank,
              title::AudioOp* send) override {
    Log(std::string(kind == title::AudioLinkKind::kFirst ? "unlink1 " : "unlink2 ") +
        Name(bank->graph) + ":" + send->name());
    EngineCueEngine::unlink(kind, bank, send);
  }
  void trigger_cue(title::AudioOp* cue, title::GraphInstance* instance) override {
    Log("trigger " + Name(instance->graph) + ":" + cue->name());
    EngineCueEngine::trigger_cue(cue, instance);
  }
  bool set_control(title::AudioOp* control, title::GraphInstance* instance,
                   float value) override {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    Log("control " + Name(instance->graph) + ":" + control->name() + "=" + text +
        (refuse_controls_ ? " refused" : ""));
    return !refuse_controls_ && EngineCueEngine::set_control(control, instance, value);
  }
  float get_output(title::AudioOp* output, title::GraphInstance* instance) override {
    const auto forced = outputs_.find(output->name());
    return forced != outputs_.end() ? forced->second
                                    : EngineCueEngine::get_output(output, instance);
  }
  // Without a started output there is nothing to bind to: the request is only logged, and
  // taken unless EngineBinds asked for the engine's own answer.
  bool bind_output(title::GraphInstance* instance, title::AudioOp* send) override {
    Log("bind " + Name(instance->graph) + ":" + send->name());
    return !engine_binds_ || EngineCueEngine::bind_output(instance, send);
  }
  bool bind_output_at(title::GraphInstance* instance, title::AudioOp* send,
                      uint32_t index) override {
    Log("bind " + Name(instance->graph) + ":" + send->name() + "@" + std::to_string(index));
    return !engine_binds_ || EngineCueEngine::bind_output_at(instance, send, index);
  }
  void set_effect_params(const title::AudioReverbParams& params) override {
    Log("effect");
    EngineCueEngine::set_effect_params(params);
  }
  void set_music_level(float level) override {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(level));
    Log(std::string("music level ") + text);
    EngineCueEngine::set_music_level(level);
  }
  void update() override {
    Log("update");
    EngineCueEngine::update();
  }
  void wait_ms(uint32_t milliseconds) override { Log("wait " + std::to_string(milliseconds)); }

  // Control posts are refused (as by a full command ring) while set.
  void RefuseControls(bool refuse) { refuse_controls_ = refuse; }
  // Binds go to the engine, which refuses them while its output has not started (as when the
  // output thread could not be made).
  void EngineBinds(bool engine) { engine_binds_ = engine; }
  // Outputs whose reads return this value instead of the graph's.
  void ForceOutput(const std::string& name, float value) { outputs_[name] = value; }

  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }
  // The lines starting with the prefix, in order (taken from the log).
  std::vector<std::string> Take(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : Take()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }

 private:
  static std::string Name(const title::Graph* graph) { return graph ? graph->name() : "?"; }
  void Log(std::string line) { log_.push_back(std::move(line)); }

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, float> outputs_;
  std::vector<std::string> log_;
  bool refuse_controls_ = false;
  bool engine_binds_ = false;
};

}  // namespace prismora::test
