// A test-only op on the test_mix row (opcode 100, fields a, b, gain) that stands for any value
// source and kernel owner: its value is scripted and every read is counted with its selector;
// it offers a kernel {kKernelType, kKernelRef} to a mixing state's kernel slot.
#pragma once

#include <cstdint>

#include "audio/graph/audio_op.h"
#include "audio/graph/opcode_table.h"
#include "audio/registry/op_class_registry.h"

namespace prismora::test {

struct ScriptedSource {
  static constexpr uint32_t kOpcode = 100;
  static constexpr uint32_t kKernelType = 12;
  static constexpr uint32_t kKernelRef = 0x40;
  float value = 0.0f;
  uint32_t reads = 0;
  uint32_t last_selector = 0xFFFFFFFFu;
};

inline ScriptedSource& scripted_source() {
  static ScriptedSource source;
  return source;
}

class ScriptedSourceOp final : public title::AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    return data + 16;
  }
  uint32_t inline_size() const override { return 4; }
  float value(title::GraphInstance*, uint32_t selector) const override {
    ScriptedSource& s = scripted_source();
    ++s.reads;
    s.last_selector = selector;
    return s.value;
  }
  uint32_t source_kind(const title::GraphInstance*) const override {
    return ScriptedSource::kKernelType;
  }
  uint32_t source_ref(const title::GraphInstance*) const override {
    return ScriptedSource::kKernelRef;
  }
  const char* type_name() const override { return "scripted source"; }
  uint32_t flags() const override { return title::kOpFlagValue; }
};

// Puts the scripted source on opcode 100 for its lifetime (and resets the script).
class ScriptedSourceRegistration {
 public:
  ScriptedSourceRegistration() {
    const title::OpClassInfo* info = title::op_class_find(ScriptedSource::kOpcode);
    previous_ = info ? *info : title::OpClassInfo{};
    title::op_class_register(ScriptedSource::kOpcode, &title::op_construct<ScriptedSourceOp>,
                             sizeof(ScriptedSourceOp));
    scripted_source() = ScriptedSource{};
  }
  ~ScriptedSourceRegistration() {
    title::op_class_register(ScriptedSource::kOpcode, previous_.construct, previous_.host_size);
  }
  ScriptedSourceRegistration(const ScriptedSourceRegistration&) = delete;
  ScriptedSourceRegistration& operator=(const ScriptedSourceRegistration&) = delete;

 private:
  title::OpClassInfo previous_;
};

}  // namespace prismora::test
