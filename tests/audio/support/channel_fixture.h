// A graph of multi-channel ops assembled from text and one instance of it, ticked by hand: each
// Frame() is one control frame of the graph's lists. Controls are set straight in the instance,
// so a tick reads them at once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/channels/channel_ops.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/mc_state.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/op_registry_guard.h"
#include "tools/aobjc/aobjc.h"

namespace prismora::test {

class ChannelFixture : public EngineFixture {
 protected:
  void TearDown() override {
    Drop();
    EngineFixture::TearDown();
  }

  // Assembles "graph g" plus the lines, builds the graph and one instance.
  void Build(const std::string& lines) {
    Drop();
    const prismora::aobjc::Result result =
        prismora::aobjc::Assemble({{"g.txt", "graph g\n" + lines}});
    ASSERT_TRUE(result.errors.empty()) << result.errors[0];
    graph_ = Load(result.image);
    ASSERT_NE(graph_, nullptr);
    instance_ = graph_->graph_create_instance();
    ASSERT_NE(instance_, nullptr);
  }
  void Drop() {
    if (instance_) {
      title::instance_flags_set(instance_, title::kInstanceFinished);
      graph_->graph_destroy_instance(instance_);
    }
    if (graph_) manager_->graph_manager_release_graph(graph_);
    instance_ = nullptr;
    graph_ = nullptr;
  }

  title::AudioOp* Op(const char* name) const { return graph_->graph_find(0, name); }
  title::channels::MultiChannelOp* Channel(const char* name) const {
    return dynamic_cast<title::channels::MultiChannelOp*>(Op(name));
  }
  template <typename State>
  State* Own(const char* name) const {
    return reinterpret_cast<State*>(Channel(name)->own_block(instance_));
  }
  title::MultiChannelOpState* State(const char* name) const {
    return Channel(name)->state(instance_);
  }
  // Entry i's target gains, row-major.
  std::vector<float> Matrix(const char* name, uint32_t entry) const {
    title::MultiChannelOpState* s = State(name);
    const uint32_t row = uint32_t{s->channels} * s->outputs;
    const float* target = title::mc_state_target(s) + entry * row;
    return std::vector<float>(target, target + row);
  }
  void SetControl(const char* name, float value) const {
    *static_cast<title::ControlOp*>(Op(name))->value_address(instance_) = value;
  }
  void Frame(int frames = 1) const {
    for (int i = 0; i < frames; ++i) graph_->graph_tick_lists(instance_);
  }
  // Posts a layout through the ring and lets one render take it.
  void Layout(const title::OutputLayoutRequest& request) {
    ASSERT_EQ(engine_->engine_output_layout_post(request), 1u);
    Render();
  }

  ScopedTestOps test_ops_;
  title::Graph* graph_ = nullptr;
  title::GraphInstance* instance_ = nullptr;
};

}  // namespace prismora::test
