// `KernelOp`: the frame of every kernel-backed op. Such an op owns one DSP kernel (three for the
// shelf saturators) in the instance's state area and keeps the kernel's control parameters in
// step with its inputs: on each control frame it reads every input, compares it with the value
// it saw last (its cache, in the op's inline record) and rewrites only the parameters whose
// inputs changed. It never touches samples: a consumer that lists the kernel in its kernel slots
// runs it over its block.
//
// The record is read where it lies in the image: a name offset, then input triples (source op
// index or 0xFFFFFFFF for the constant, port handed to the source's value, float constant).
#pragma once

#include <cstdint>

#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"
#include "audio/kernels/dsp_kernel.h"

namespace title {

// What a class adds to the frame: its name, record and reserved bytes, its kernel.
struct KernelOpShape {
  const char* class_name;    // the class's name, e.g. "PeakingBandOp2"
  uint32_t record_bytes;     // after the opcode word
  uint32_t input_base;       // record offset of input 0 (4, or 8 behind the delay's maximum)
  uint32_t extension_bytes;  // reserved in the state area (a multiple of 16)
  uint32_t cache_bytes;      // the inline record: the input cache and the class's own words
  int32_t kernel_type;       // the first kernel's type, offered to consumers
  uint16_t channels;         // the kernel's channel count
};

// Flags of the kernel-backed ops: list B (their update is the control frame, when the inputs
// they read move), value; the gated curve adds events.
inline constexpr uint32_t kKernelOpFlags = 0x10000040;
inline constexpr uint32_t kKernelOpEventFlags = kKernelOpFlags | 0x80;

class KernelOp : public AudioOp {
 public:
  KernelOp(Graph* graph, uint32_t opcode, const KernelOpShape& shape)
      : AudioOp(graph, opcode), shape_(shape) {}

  // parse: keeps the record's offset and name; steps over exactly the class's record bytes.
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return shape_.cache_bytes; }
  // place: the kernel's offset (aligned for the kernel), then the class's reserved bytes.
  uint32_t end_of_build(uint32_t running) override;
  // init: builds the kernel(s) in place, then seeds the cache.
  bool instance_init(GraphInstance* instance) override;
  // release: the kernels' in-place destructors; nothing is freed.
  void instance_release(GraphInstance* instance) override;
  // The parameter feed runs on every control frame.
  void control_frame(GraphInstance* instance) override;
  // Consumers list the (first) kernel: {type, offset in the state area}.
  uint32_t source_kind(const GraphInstance*) const override {
    return static_cast<uint32_t>(shape_.kernel_type);
  }
  uint32_t source_ref(const GraphInstance*) const override { return kernel_offset_; }
  const char* type_name() const override { return shape_.class_name; }
  uint32_t flags() const override;

  const KernelOpShape& shape() const { return shape_; }
  uint32_t kernel_offset() const { return kernel_offset_; }
  // The op's input cache (and own words) in an instance.
  float* cache(const GraphInstance* instance) const {
    return reinterpret_cast<float*>(inline_record(instance));
  }
  // The kernel at `offset` of the instance's state area; null when the instance has none.
  template <typename Kernel>
  Kernel* kernel_at(const GraphInstance* instance, uint32_t offset) const {
    return instance->state_area ? reinterpret_cast<Kernel*>(instance->state_area + offset)
                                : nullptr;
  }
  template <typename Kernel>
  Kernel* kernel(const GraphInstance* instance) const {
    return kernel_at<Kernel>(instance, kernel_offset_);
  }
  // Input k: its constant, or the value of the op it names on its port. An index past the op
  // count is reported and the triple's constant taken.
  float input(GraphInstance* instance, uint32_t k) const;

 protected:
  // Builds the class's kernel(s); the frame builds one of the shape's type.
  virtual void construct_kernels(GraphInstance* instance);
  virtual void destroy_kernels(GraphInstance* instance);
  // Writes the cache's first content.
  virtual void seed(float* cache) const = 0;
  // Turns input changes into kernel parameters.
  virtual void update(GraphInstance* instance) = 0;

  const uint8_t* record() const { return graph_->program_start() + record_offset_; }
  // The name word the kernels keep: the record's name offset.
  uint32_t owner_word() const;

  KernelOpShape shape_;
  uint32_t kernel_offset_ = 0;
};

// Reads input k and, when it changed, stores it in *cache_word; true when it changed.
bool kernel_input_refresh(const KernelOp& op, GraphInstance* instance, uint32_t k,
                          float* cache_word, float* value);

}  // namespace title
