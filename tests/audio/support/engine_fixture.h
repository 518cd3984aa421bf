// A test engine, stepped by hand: graphs load through its manager and every render callback
// runs one tick (commands, control pass, graph pass) on the calling thread.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"

namespace prismora::test {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    title::audio_memory_reset_hooks_for_test();
    engine_ = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine_, nullptr);
    manager_ = engine_->engine_graph_manager();
  }
  void TearDown() override {
    title::audio_engine_destroy();
    title::audio_memory_reset_hooks_for_test();
  }
  title::Graph* Load(const std::vector<uint8_t>& bytes, uint32_t divider = 2,
                     const char* name = "test") {
    return manager_->graph_manager_load_image(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                              name, nullptr, divider);
  }
  // Finishes and destroys the instance (when there is one), releases the graph and lets the
  // engine take it; both pointers are null afterwards, so a table can build one graph per case.
  void DropGraph(title::Graph*& graph, title::GraphInstance*& instance) {
    if (graph) {
      if (instance) {
        title::instance_flags_set(instance, title::kInstanceFinished);
        graph->graph_destroy_instance(instance);
      }
      manager_->graph_manager_release_graph(graph);
      Render();
    }
    graph = nullptr;
    instance = nullptr;
  }
  // One tick of the output thread.
  void Render(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) engine_->audio_render_callback();
  }

  title::AudioEngine* engine_ = nullptr;
  title::GraphManager* manager_ = nullptr;
};

}  // namespace prismora::test
