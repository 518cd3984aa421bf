// A stepped engine for the kernel-backed ops: records are hand-made, a `Driver` op feeds inputs
// (values[port]) and counts its value reads, reports of the engine's assertion are counted, and
// a control frame is one call of the graph's lists.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <limits>
#include <vector>

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/kernel_ops/kernel_op_constants.h"
#include "audio/registry/op_class_registry.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"

namespace prismora::test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A value no op writes: a field still holding it after a frame was not written.
inline constexpr float kMark = -5.0f;

// Feeds inputs: port p reads values[p]; remembers the last port asked.
class Driver final : public title::AudioOp {
 public:
  static constexpr uint32_t kOpcode = 4;  // a 16-byte row of three floats
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    return data + 16;
  }
  uint32_t flags() const override { return 0x40; }
  const char* type_name() const override { return "driver"; }
  float value(title::GraphInstance*, uint32_t port) const override {
    ++reads;
    last_port = port;
    return port < 16 ? values[port] : 0.0f;
  }
  float values[16] = {};
  mutable int reads = 0;
  mutable uint32_t last_port = 0;
};

// Record words of an input triple: a constant, or port p of op i.
inline std::vector<uint32_t> K(float v) { return {title::kNoIndex, 0, ImageBuilder::f(v)}; }
inline std::vector<uint32_t> From(uint32_t index, uint32_t port) { return {index, port, 0}; }
inline std::vector<uint32_t> Inputs(std::initializer_list<std::vector<uint32_t>> triples) {
  std::vector<uint32_t> out;
  for (const auto& t : triples) out.insert(out.end(), t.begin(), t.end());
  return out;
}
// n inputs, input k on the driver's (op 0) port k.
inline std::vector<uint32_t> Driven(uint32_t n) {
  std::vector<uint32_t> out;
  for (uint32_t k = 0; k < n; ++k) {
    const auto t = From(0, k);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

inline std::atomic<int> g_reports{0};
inline void CountReport(const char*) { ++g_reports; }

class KernelOpFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    const title::OpClassInfo* previous = title::op_class_find(Driver::kOpcode);
    saved_ = previous ? *previous : title::OpClassInfo{};
    title::op_class_register(Driver::kOpcode, &title::op_construct<Driver>, sizeof(Driver));
    title::g_audio_error_print_hook.store(&CountReport);
    g_reports = 0;
  }
  void TearDown() override {
    Reset();
    title::g_audio_error_print_hook.store(nullptr);
    title::op_class_register(Driver::kOpcode, saved_.construct, saved_.host_size);
    EngineFixture::TearDown();
  }
  void Reset() { DropGraph(graph_, instance_); }

  // A graph of the driver (op 0) and the given ops, and one instance; false when refused.
  bool Build(std::initializer_list<std::pair<uint32_t, std::vector<uint32_t>>> ops) {
    Reset();
    ImageBuilder b("kernel_ops");
    b.named(Driver::kOpcode, "driver", {0, 0, 0});
    for (const auto& [opcode, words] : ops) b.named(opcode, "op", words);
    const std::vector<uint8_t> bytes = b.bytes();
    graph_ = manager_->graph_manager_load_image(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                "kernel_ops", nullptr, 1);
    if (!graph_) return false;
    instance_ = graph_->graph_create_instance();
    return instance_ != nullptr;
  }
  // One op after the driver, its n inputs on the driver's ports 0..n-1.
  bool BuildDriven(uint32_t opcode, uint32_t inputs, std::vector<uint32_t> prefix = {}) {
    std::vector<uint32_t> words = prefix;
    const auto d = Driven(inputs);
    words.insert(words.end(), d.begin(), d.end());
    return Build({{opcode, words}});
  }
  // One control frame: every op's update.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) graph_->graph_tick_lists(instance_);
  }

  Driver* driver() const { return static_cast<Driver*>(graph_->op(0)); }
  title::KernelOp* op(uint32_t index = 1) const {
    return static_cast<title::KernelOp*>(graph_->op(index));
  }
  template <typename Kernel>
  Kernel* kernel(uint32_t index = 1) const {
    return op(index)->kernel<Kernel>(instance_);
  }
  float* cache(uint32_t index = 1) const { return op(index)->cache(instance_); }
  void Set(std::initializer_list<float> values) {
    uint32_t i = 0;
    for (float v : values) driver()->values[i++] = v;
  }

  title::Graph* graph_ = nullptr;
  title::GraphInstance* instance_ = nullptr;

 private:
  title::OpClassInfo saved_;
};

// Bitwise equality, so -0 and NaN are told apart.
inline bool SameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

}  // namespace prismora::test
