// `Graph`: one built sound program: the ops made from one "AOBJ" image, the lists that say
// which ops take part in which pass, and the sizes of every instance's memory. Instances are
// created and destroyed through it (under the graph lock); the graph manager starts, stops and
// runs them and releases the graph once it is idle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/base/audio_containers.h"
#include "audio/graph/audio_image.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/graph_instance.h"
#include "runtime/kernel/sync.h"

namespace title {

class GraphOwner;
struct AudioResourceTable;

// Floats of the shared sample buffer area a graph without a manager assumes (1 MB).
inline constexpr uint32_t kDefaultSamplePoolFloats = 262144;

class Graph {
 public:
  Graph(const char* name, uint32_t tick_divider);
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Builds the ops from the image (validated first) and takes the image off the engine's list.
  // 0 on success; non-zero (reported with file, record, offset, opcode and rule) when the image
  // or any op is refused or memory is short: the graph is then left without ops.
  uint32_t op_program_build(AudioImage* image, AudioResourceTable* resources,
                            AudioImageList* images, const OpClassLookup& classes);
  // Bytes of the op table the program needs, measured record by record (also stored).
  uint64_t op_program_measure(const AudioImage& image, const OpClassLookup& classes);

  // A new instance (flags 0x01, linked nowhere), or null when the graph has no ops, no inline
  // bytes, or any block, op state or the shared sample buffers cannot be had.
  GraphInstance* graph_create_instance();
  // Releases every op's part of the instance and frees its blocks.
  void graph_destroy_instance(GraphInstance* instance);
  uint32_t graph_start_instance(GraphInstance* instance);
  uint32_t graph_stop_instance(GraphInstance* instance);
  // Non-zero while the graph must stay queued for release: a running or live instance remains.
  bool graph_busy() const;
  void graph_release_request() {}
  // Releases the ops and frees the op table and the image. Only called once not busy.
  uint32_t graph_finish_release();
  // 0 when the image was on the list, 4 when not; marks the image taken either way.
  uint32_t graph_take_image(AudioImageList* images);

  // Passes (audio thread).
  void graph_tick_objects(GraphInstance* instance);
  void graph_tick_lists(GraphInstance* instance);
  // On a tick without a control frame: the ops of lists A and B that a request woke in this
  // tick run their control frame, in list order (AudioOp::request_control_frame).
  void graph_tick_requests(GraphInstance* instance);
  void graph_update_with_trace(GraphInstance* instance);
  void graph_update_list_d(GraphInstance* instance);
  void graph_notify_ops(uint32_t argument);
  void graph_notify_sample_sources(uint32_t argument);
  // The stop pass: every sample source of the instance gets its stop event (port 1).
  void graph_stop_sample_sources(GraphInstance* instance);

  // Lookups by exact name among the ops whose flags hold every bit of `bits`, in program order.
  AudioOp* graph_find(uint32_t bits, const char* name) const;
  AudioOp* graph_find_kind_1(const char* n) const { return graph_find(0x00000001, n); }
  AudioOp* graph_find_kind_2(const char* n) const { return graph_find(0x00000002, n); }
  AudioOp* graph_find_kind_4(const char* n) const { return graph_find(0x00000004, n); }
  AudioOp* graph_find_kind_8(const char* n) const { return graph_find(0x00000008, n); }
  AudioOp* graph_find_kind_16(const char* n) const { return graph_find(0x00000010, n); }
  AudioOp* graph_find_value_return(const char* n) const { return graph_find(0x01400040, n); }
  AudioOp* graph_find_event_return(const char* n) const { return graph_find(0x02400080, n); }
  AudioOp* graph_find_value_send(const char* n) const { return graph_find(0x01800000, n); }
  AudioOp* graph_find_event_send(const char* n) const { return graph_find(0x02800000, n); }
  // The audio ports: format is one of 0x800, 0x1000, 0x4000, 0x8000.
  AudioOp* graph_find_audio_return(uint32_t format, const char* n) const {
    return graph_find(format | 0x04400000, n);
  }
  AudioOp* graph_find_audio_send(uint32_t format, const char* n) const {
    return graph_find(format | 0x04800000, n);
  }

  void graph_ref_increment() { reference_count_.fetch_add(1); }
  void graph_ref_decrement() { reference_count_.fetch_sub(1); }
  void graph_paused_increment() { paused_count_.fetch_add(1); }
  void graph_paused_decrement();

  const char* name() const { return name_.get(); }
  const char* name_base() const { return name_base_; }
  uint32_t tick_divider() const { return tick_divider_; }
  void graph_set_tick_divider(uint32_t divider) { tick_divider_ = divider; }
  const uint8_t* program_start() const { return program_start_; }
  uint32_t state_area_size() const { return state_area_size_; }
  uint32_t op_table_size() const { return op_table_size_; }
  uint32_t op_count() const { return op_count_; }
  AudioOp* op(uint32_t index) const { return index < op_count_ ? ops_[index] : nullptr; }
  int32_t reference_count() const { return reference_count_.load(); }
  int32_t paused_count() const { return paused_count_.load(); }
  uint32_t live_instances() const { return live_instances_.load(); }
  uint32_t sample_buffer_use() const { return sample_buffer_use_; }
  const U32Array& list_a() const { return list_a_; }
  const U32Array& list_b() const { return list_b_; }
  const U32Array& list_c() const { return list_c_; }
  const U32Array& list_d() const { return list_d_; }
  const U32Array& tick_list() const { return tick_list_; }
  AudioImage* image() const { return image_; }
  bool image_taken() const { return image_taken_ != 0; }
  GraphOwner* owner() const { return owner_; }
  // The manager and the floats of its shared sample buffer area.
  void set_owner(GraphOwner* owner, uint32_t pool_floats) {
    owner_ = owner;
    sample_pool_floats_ = pool_floats;
  }
  AudioResourceTable* resources() const { return resources_; }
  // Sample lookups at build time that found their data set streamed.
  uint32_t flagged_source_count() const { return flagged_sources_; }
  void graph_flagged_source_increment() { ++flagged_sources_; }

 private:
  uint32_t BuildOps(const AudioImage& image, const OpClassLookup& classes);
  void ReleaseOps();
  // Inline: the passes take every op of a list through it, every tick.
  AudioOp* ListOp(const U32Array& list, uint32_t i) const { return ops_[list.data[i]]; }

  std::unique_ptr<char[]> name_;
  uint32_t tick_divider_;
  const uint8_t* program_start_ = nullptr;
  uint32_t state_area_size_ = 0;
  GraphOwner* owner_ = nullptr;
  AudioResourceTable* resources_ = nullptr;
  uint32_t flagged_sources_ = 0;
  std::atomic<int32_t> reference_count_{0};
  std::atomic<uint32_t> live_instances_{0};
  uint32_t op_table_size_ = 0;
  uint8_t image_taken_ = 0;
  std::atomic<int32_t> paused_count_{0};
  std::unique_ptr<uint8_t[]> op_table_;  // the op objects, in program order
  uint32_t sample_buffer_use_ = 0;
  uint32_t sample_pool_floats_ = kDefaultSamplePoolFloats;
  std::unique_ptr<AudioOp*[]> ops_;      // the op array: op index -> op
  uint32_t op_count_ = 0;
  // Lists hold op indices.
  U32Array list_b_;
  U32Array list_c_;
  U32Array list_d_;
  U32Array list_a_;
  U32Array tick_list_;
  AudioImage* image_ = nullptr;
  const char* name_base_ = nullptr;
  zev::kernel::RTL_CRITICAL_SECTION graph_lock_;
};

// Alignment of every op object in the op table.
inline constexpr uint32_t kOpTableAlignment = 16;

}  // namespace title
