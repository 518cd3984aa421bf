// A test-only op that records which passes ran it: list A control frames, tick-list control
// ticks, with the tick context it saw. Registered on an opcode for one test and then removed.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/graph/audio_op.h"
#include "audio/graph/opcode_table.h"
#include "audio/registry/op_class_registry.h"

namespace prismora::test {


class CountingOp final : public title::AudioOp {
 public:
  using AudioOp::AudioOp;
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    return data + 16;
  }
  uint32_t inline_size() const override { return 4; }
  // List A and the tick list: a control frame per divider ticks, a control tick every tick.
  uint32_t flags() const override { return 0x80000000u | 0x00400000u | 0x01000000u; }
  const char* type_name() const override { return "counting"; }
  // Control passes are numbered from 0 by the control ticks before them.
  void control_frame(title::GraphInstance*) override { frames.push_back(ticks - 1); }
  void control_tick(title::GraphInstance*) override { ++ticks; }

  std::vector<uint32_t> frames;
  uint32_t ticks = 0;
};

// Registers the counting op on opcode 97 (a 16-byte record) for its lifetime.
class CountingOpRegistration {
 public:
  static constexpr uint32_t kOpcode = 97;
  CountingOpRegistration() {
    previous_ = title::op_class_find(kOpcode) ? *title::op_class_find(kOpcode)
                                              : title::OpClassInfo{};
    title::op_class_register(kOpcode, &title::op_construct<CountingOp>, sizeof(CountingOp));
  }
  ~CountingOpRegistration() {
    title::op_class_register(kOpcode, previous_.construct, previous_.host_size);
  }

 private:
  title::OpClassInfo previous_;
};

}  // namespace prismora::test
