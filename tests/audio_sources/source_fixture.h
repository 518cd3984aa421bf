// A stepped engine with a sample data set on disk ("src.smp", PCM entries) and a resource
// table, so source ops build over real entries. Records are hand-made; a value and event op
// (`Probe`) drives inputs and counts completion triggers, and a destination op builds a kernel
// of kind kDestinationKernel on `channels` channels and offers it as a slot.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/graph/ramp_state.h"
#include "audio/kernels/dsp_kernel.h"
#include "audio/registry/op_class_registry.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/source_classes.h"
#include "audio/sources/source_reader.h"
#include "runtime/kernel/files.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/sample_set_bytes.h"
#include "tests/support/e2e.h"

namespace prismora::test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Frames of the entries of the set: short enough that a few ticks play them out.
inline constexpr uint32_t kShortFrames = 600;
inline constexpr uint32_t kLongFrames = 48000;

// Drives inputs (values[port]), counts triggers and its value reads; takes events.
class Probe final : public title::AudioOp {
 public:
  static constexpr uint32_t kOpcode = 97;
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    return data + 16;
  }
  uint32_t flags() const override { return 0x00000040 | 0x00000080; }
  const char* type_name() const override { return "probe"; }
  float value(title::GraphInstance* instance, uint32_t port) const override {
    ++reads;
    last_instance = instance;
    last_port = port;
    return port < 4 ? values[port] : 0.0f;
  }
  void deliver_event(uint8_t*) override { ++events; }
  float values[4] = {};
  mutable int reads = 0;
  mutable title::GraphInstance* last_instance = nullptr;
  mutable uint32_t last_port = 0;
  int events = 0;
};

// A destination: builds and offers one kernel of a type without an update on `channels`
// channels.
inline constexpr uint32_t kDestinationKernel = 15;
class Destination final : public title::AudioOp {
 public:
  static constexpr uint32_t kOpcode = 100;
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    channels = title::load_be32(data + 4);
    return data + 16;
  }
  // A real kernel in the state area, placed as kernel ops place theirs (16-byte aligned), so
  // the sources' ticks and the kernel memory claim read a kernel and not whatever lies there.
  uint32_t end_of_build(uint32_t running) override {
    ref = (running + 15u) & ~15u;
    return ref + title::kernels::dsp_kernel_size(kDestinationKernel);
  }
  bool instance_init(title::GraphInstance* instance) override {
    if (instance->state_area) {
      title::kernels::dsp_kernel_create(kDestinationKernel, instance->state_area + ref, 0,
                                        static_cast<uint16_t>(channels));
    }
    return true;
  }
  uint32_t flags() const override { return 0; }
  const char* type_name() const override { return "destination"; }
  uint32_t source_kind(const title::GraphInstance*) const override { return kDestinationKernel; }
  uint32_t source_ref(const title::GraphInstance*) const override { return ref; }
  uint32_t source_channel_count(const title::GraphInstance*) const override { return channels; }
  uint32_t channels = 1;
  uint32_t ref = 0;
};

// Record words of an input triple: a constant or op `index`'s port.
inline std::vector<uint32_t> K(float v) { return {title::kNoIndex, 0, ImageBuilder::f(v)}; }
inline std::vector<uint32_t> From(uint32_t index, uint32_t port = 0) { return {index, port, 0}; }
inline std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> chunks) {
  std::vector<uint32_t> out;
  for (const auto& p : chunks) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The four sound inputs and the start offset of a plain source.
struct PlainInputs {
  std::vector<uint32_t> pitch = K(0.0f), rate = K(1.0f), level = K(0.0f), gain = K(1.0f),
                        start = K(0.0f);
};

class SourceFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    zev::kernel::SetGameDataRoot(dir_.path());
    WriteFile(dir_ / "src.smp", SampleSetBytes("src", 5)
                                    .Pcm16("mono", 1, false, 2 * kShortFrames)
                                    .Pcm16("stereo", 2, false, 4 * kShortFrames)
                                    .Pcm16("slow", 1, false, 2 * kShortFrames, 44100)
                                    .Pcm16("long", 1, false, 2 * kLongFrames)
                                    .Pcm16("loop", 1, true, 2 * kShortFrames)
                                    .Data(RampPcm(kShortFrames))
                                    .Data(StereoPcm(kShortFrames))
                                    .Data(RampPcm(kShortFrames))
                                    .Data(RampPcm(kLongFrames))
                                    .Data(RampPcm(kShortFrames))
                                    .text());
    table_.resource_table_add_search_path("game:\\");
    Register(Probe::kOpcode, &title::op_construct<Probe>, sizeof(Probe));
    Register(Destination::kOpcode, &title::op_construct<Destination>, sizeof(Destination));
  }
  void TearDown() override {
    Reset();
    for (const auto& [opcode, info] : saved_) {
      title::op_class_register(opcode, info.construct, info.host_size);
    }
    EngineFixture::TearDown();
  }
  // Stops, destroys and releases the graph under test, so a table can build one per case.
  void Reset() { DropGraph(graph_, instance_); }

  // Builds the image (divider 1: every tick is a control frame) and one instance that the test
  // ticks by hand; null when either is refused.
  title::GraphInstance* Build(const ImageBuilder& builder) {
    const std::vector<uint8_t> bytes = builder.bytes();
    graph_ = manager_->graph_manager_load_image(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                "sources", &table_, 1);
    if (!graph_) return nullptr;
    instance_ = graph_->graph_create_instance();
    return instance_;
  }
  // One engine tick of the instance: a fresh stamp, then the audio pass (list C).
  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      instance_->tick.tick_stamp = ++stamp_;
      instance_->tick.tick_index = 0;
      instance_->tick.ticks_per_control_frame = 1;
      instance_->tick.frame_position = 1.0f;
      instance_->tick.frame_position_step = 1.0f;
      instance_->tick.sample_buffer_base = buffers_.data();
      graph_->graph_update_with_trace(instance_);
    }
  }
  // The output of an op's output object in the last tick (channel k).
  const float* Output(uint32_t op, uint32_t channel = 0) const {
    const title::OpStateBase* state =
        title::op_state_at(&instance_->tick, graph_->op(op)->state_offset());
    return buffers_.data() + state->output_position + 256 * channel;
  }
  // What a consumer takes of an op's output in the last tick: its blocks when it sounded,
  // silence when it did not (its blocks are then nobody's to read).
  const float* Heard(uint32_t op, uint32_t channel = 0) const {
    const title::OpStateBase* state =
        title::op_state_at(&instance_->tick, graph_->op(op)->state_offset());
    static const float silence[256] = {};
    return state->active ? Output(op, channel) : silence;
  }

  // Plain source record: sample names, inputs, completion target, destinations.
  static ImageBuilder& Plain(ImageBuilder& b, uint32_t opcode, const std::string& entry,
                             const PlainInputs& in = {}, uint32_t done = title::kNoIndex,
                             std::vector<uint32_t> destinations = {}) {
    std::vector<uint32_t> words = Cat({{b.text("src"), b.text(entry)}, in.pitch, in.rate,
                                       in.level, in.gain, in.start,
                                       {done, static_cast<uint32_t>(destinations.size())}});
    words.insert(words.end(), destinations.begin(), destinations.end());
    return b.named(opcode, "source", words);
  }
  static ImageBuilder& ProbeOp(ImageBuilder& b, const char* name = "probe") {
    return b.named(Probe::kOpcode, name, {0, 0, 0});
  }
  static ImageBuilder& DestinationOp(ImageBuilder& b, uint32_t channels) {
    return b.named(Destination::kOpcode, "destination", {channels, 0, 0});
  }

  template <typename Op>
  Op* op(uint32_t index) const {
    return static_cast<Op*>(graph_->op(index));
  }

  TempDir dir_;
  title::AudioResourceTable table_;
  title::Graph* graph_ = nullptr;
  title::GraphInstance* instance_ = nullptr;

 private:
  static std::vector<uint8_t> StereoPcm(uint32_t frames) {
    std::vector<uint8_t> out;
    for (uint32_t i = 1; i <= frames; ++i) {
      for (uint32_t v : {i, 2 * i}) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
      }
    }
    return out;
  }
  void Register(uint32_t opcode, title::OpFactory factory, uint32_t size) {
    const title::OpClassInfo* previous = title::op_class_find(opcode);
    saved_.push_back({opcode, previous ? *previous : title::OpClassInfo{}});
    title::op_class_register(opcode, factory, size);
  }
  std::vector<std::pair<uint32_t, title::OpClassInfo>> saved_;
  std::vector<float> buffers_ = std::vector<float>(title::kDefaultSamplePoolFloats);
  uint32_t stamp_ = 100;
};

}  // namespace prismora::test
