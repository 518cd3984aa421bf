// A stepped test engine for node ops: graphs built from hand-made records, a source op whose
// values, vector and counters the test sets and reads, and a control frame per engine tick.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"
#include "audio/registry/op_class_registry.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"

namespace prismora::test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A value and vector source that counts what reaches it; it takes events, stores and four
// command codes, so it also serves as a target. Its record is a name and three unread words.
class SourceOp final : public title::AudioOp {
 public:
  static constexpr uint32_t kOpcode = 97;
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    return data + 16;
  }
  uint32_t inline_size() const override { return 4; }
  uint32_t flags() const override { return 0x00000040 | 0x00000080 | 0x00000200; }
  const char* type_name() const override { return "source"; }
  float value(title::GraphInstance*, uint32_t k) const override {
    ++reads;
    if (!sequence.empty()) {
      const float v = sequence.front();
      sequence.erase(sequence.begin());
      return v;
    }
    return k < 4 ? values[k] : 0.0f;
  }
  void vector_value(uint8_t*, float* out) const override {
    ++vector_reads;
    std::memcpy(out, vector, sizeof vector);
  }
  bool vector_source() const override { return true; }
  void deliver_event(uint8_t*) override { ++events; }
  void set_value(uint8_t*, float v) override { stored.push_back(v); }
  void command(title::GraphInstance*, uint32_t code) override { commands.push_back(code); }
  uint32_t command_count() const override { return 4; }

  float values[4] = {};
  mutable std::vector<float> sequence;  // handed out first, one per read
  float vector[4] = {};
  mutable int reads = 0;
  mutable int vector_reads = 0;
  int events = 0;
  std::vector<float> stored;
  std::vector<uint32_t> commands;
};

class NodeFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    const title::OpClassInfo* previous = title::op_class_find(SourceOp::kOpcode);
    previous_ = previous ? *previous : title::OpClassInfo{};
    title::op_class_register(SourceOp::kOpcode, &title::op_construct<SourceOp>, sizeof(SourceOp));
  }
  void TearDown() override {
    Reset();
    title::op_class_register(SourceOp::kOpcode, previous_.construct, previous_.host_size);
    EngineFixture::TearDown();
  }
  // Stops and releases the graph under test, so a table of cases can build one per case.
  void Reset() {
    if (graph_) {
      if (instance_) graph_->graph_stop_instance(instance_);
      Render();
      if (created_) {
        title::instance_flags_set(created_, title::kInstanceFinished);
        graph_->graph_destroy_instance(created_);
      }
      manager_->graph_manager_release_graph(graph_);
    }
    graph_ = nullptr;
    instance_ = nullptr;
    created_ = nullptr;
  }

  static uint32_t f(float v) { return ImageBuilder::f(v); }
  // ParamInput words: a constant, or op `index` with a selector.
  static std::vector<uint32_t> K(float v) { return {title::kNoIndex, 0, f(v)}; }
  static std::vector<uint32_t> From(uint32_t index, uint32_t selector = 0) {
    return {index, selector, 0};
  }
  static std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  static constexpr uint32_t SourceOpcode() { return SourceOp::kOpcode; }
  static ImageBuilder& Source(ImageBuilder& b, const char* name = "src") {
    return b.named(SourceOp::kOpcode, name, {0, 0, 0});
  }

  // Loads the image with a divider of 1 (a control frame every tick) and creates one instance,
  // not yet started: the test may set its sources first.
  title::GraphInstance* Prepare(const ImageBuilder& builder) {
    graph_ = Load(builder.bytes(), 1);
    if (!graph_) return nullptr;
    instance_ = graph_->graph_create_instance();
    return instance_;
  }
  // Starts the prepared instance; the start's own tick runs a control frame.
  void Begin() {
    graph_->graph_start_instance(instance_);
    Render();
  }
  title::GraphInstance* Start(const ImageBuilder& builder) {
    if (!Prepare(builder)) return nullptr;
    Begin();
    return instance_;
  }
  // Creates the instance without starting it: init values only.
  title::GraphInstance* Create(const ImageBuilder& builder) {
    graph_ = Load(builder.bytes(), 1);
    if (!graph_) return nullptr;
    created_ = graph_->graph_create_instance();
    return created_;
  }
  SourceOp* source(uint32_t index) { return static_cast<SourceOp*>(graph_->op(index)); }
  float read(uint32_t index, uint32_t output = 0) {
    return graph_->op(index)->value(current(), output);
  }
  title::GraphInstance* current() { return instance_ ? instance_ : created_; }

  title::Graph* graph_ = nullptr;
  title::GraphInstance* instance_ = nullptr;
  title::GraphInstance* created_ = nullptr;

 private:
  title::OpClassInfo previous_{};
};

}  // namespace prismora::test
