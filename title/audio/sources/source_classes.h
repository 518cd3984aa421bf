// The sample-source op classes: the plain sources (one voice, opcodes 57 stereo and 56 mono),
// the polyphonic sources (voices in turn, 53 and 52) and the sample set (one of several
// samples, each on several mono voices, 54).
#pragma once

#include <cstdint>
#include <vector>

#include "audio/graph/ramp_state.h"
#include "audio/sources/sample_source_op.h"

namespace title {

struct MultiChannelOpState;
struct SourceReader;

// Enters every source class into the registry's table (and the readers' source kind).
void register_source_op_classes(OpClassInfo* classes);

// The per-instance block of a plain source in the inline area.
struct PlainSourceBlock {
  uint32_t stamp;         // the tick of the last update
  uint32_t kind;          // the sample kind
  SoundInputCaches caches;
  float progress;         // value port 0
  uint32_t playing;       // value port 1
};

class PlainSampleSourceOp final : public SampleSourceOp {
 public:
  PlainSampleSourceOp(Graph* graph, uint32_t opcode);
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(PlainSourceBlock); }
  uint32_t end_of_build(uint32_t running) override;
  bool instance_init(GraphInstance* instance) override;
  void connect(GraphInstance* instance) override;
  void audio_update(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t port) override;
  float value(GraphInstance* instance, uint32_t port) const override;
  void source_end_of_data(GraphInstance* instance) override;
  void instance_release(GraphInstance* instance) override;
  void release() override;
  const char* type_name() const override { return "sample source"; }
  uint32_t flags() const override;
  uint32_t state_offset() const override { return ramp_offset_; }
  uint32_t sample_query() const override { return sample_kind(handle_); }

  // Refreshes rate, gain and progress at most once per engine tick.
  void update(GraphInstance* instance);
  void start(GraphInstance* instance);
  void stop(GraphInstance* instance);
  PlainSourceBlock* block(const GraphInstance* instance) const;
  RampState* ramp(const GraphInstance* instance) const;
  SourceReader* reader(const GraphInstance* instance) const;
  uint32_t channels() const { return channels_; }
  uint32_t reader_offset() const { return reader_offset_; }
  uint32_t destination_count() const { return destinations_; }

 private:
  uint32_t channels_;
  uint32_t handle_ = 0;
  uint32_t destinations_ = 0;
  uint32_t kernel_slots_ = 0;  // the destinations' kernels, one after the other
  uint32_t reader_offset_ = 0;
  uint32_t ramp_offset_ = 0;
};

// The per-instance block of a polyphonic source in the inline area.
struct PolySourceBlock {
  uint32_t stamp;
  int32_t current_voice;  // the voice started last; -1 before the first play
  SoundInputCaches caches;
  float progress;         // value port 0: the current voice's progress
  uint32_t active_voices; // value port 1
  // The voices and their mix settled silent at the last process and nothing has touched them
  // since (a play, a stop, a changed rate or gain): the mix's process would only stamp it.
  uint32_t at_rest;
};

class PolySampleSourceOp final : public SampleSourceOp {
 public:
  PolySampleSourceOp(Graph* graph, uint32_t opcode);
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(PolySourceBlock); }
  uint32_t end_of_build(uint32_t running) override;
  bool instance_init(GraphInstance* instance) override;
  void connect(GraphInstance* instance) override;
  void audio_update(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t port) override;
  float value(GraphInstance* instance, uint32_t port) const override;
  void source_end_of_data(GraphInstance* instance) override;
  void instance_release(GraphInstance* instance) override;
  void release() override;
  const char* type_name() const override { return "polyphonic sample source"; }
  uint32_t flags() const override;
  // Inline, as block(): every player's pass at rest is little more than these reads.
  uint32_t state_offset() const override { return voices_ >= 2 ? mixer_offset_ : ramp_offset_; }
  uint32_t sample_query() const override { return sample_kind(handle_); }

  void update(GraphInstance* instance);
  void start_voice(GraphInstance* instance);
  void stop(GraphInstance* instance);
  PolySourceBlock* block(const GraphInstance* instance) const {
    return reinterpret_cast<PolySourceBlock*>(inline_record(instance));
  }
  RampState* ramp(const GraphInstance* instance, uint32_t voice) const;
  SourceReader* reader(const GraphInstance* instance, uint32_t voice) const;
  MultiChannelOpState* mixer(const GraphInstance* instance) const;
  // The mix and every voice would rest in every tick until touched (see PolySourceBlock).
  bool settled(const GraphInstance* instance) const;
  uint32_t voices() const { return voices_; }
  uint32_t reader_offset() const { return reader_offset_; }

 private:
  uint32_t channels_;
  uint32_t handle_ = 0;
  uint32_t voices_ = 0;
  uint32_t destinations_ = 0;
  uint32_t kernel_slots_ = 0;  // the destinations' kernels, one after the other
  uint32_t reader_offset_ = 0;
  uint32_t reader_size_ = 0;
  uint32_t mixer_offset_ = 0;  // kNoIndex with one voice
  uint32_t ramp_offset_ = 0;
  uint32_t ramp_size_ = 0;
};

// The per-instance block of a sample set in the inline area.
struct SampleSetBlock {
  uint32_t stamp;
  uint8_t pending_play;   // a play waits for the next update
  uint8_t pad[3];
  uint32_t next_voice;
  float selection_cache;
  SoundInputCaches caches;
  uint32_t selected;      // the sample plays use; kNoIndex until the first update
  uint32_t active_voices; // value port 1
};

// {offset, size} of one sample's first reader (or ramp state) in the state area.
struct SourceTableEntry {
  uint32_t offset;
  uint32_t size;
};

class SampleSetSourceOp final : public SampleSourceOp {
 public:
  using SampleSourceOp::SampleSourceOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(SampleSetBlock); }
  uint32_t end_of_build(uint32_t running) override;
  bool instance_init(GraphInstance* instance) override;
  void connect(GraphInstance* instance) override;
  void audio_update(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t port) override;
  float value(GraphInstance* instance, uint32_t port) const override;
  void source_end_of_data(GraphInstance* instance) override;
  void instance_release(GraphInstance* instance) override;
  void release() override;
  const char* type_name() const override { return "sample set source"; }
  uint32_t flags() const override;
  uint32_t state_offset() const override { return mixer_offset_; }
  uint32_t sample_query() const override;

  void update(GraphInstance* instance);
  void start_voice(GraphInstance* instance);
  void stop(GraphInstance* instance);
  SampleSetBlock* block(const GraphInstance* instance) const;
  RampState* ramp(const GraphInstance* instance, uint32_t sample, uint32_t voice) const;
  SourceReader* reader(const GraphInstance* instance, uint32_t sample, uint32_t voice) const;
  MultiChannelOpState* mixer(const GraphInstance* instance) const;
  uint32_t samples() const { return static_cast<uint32_t>(handles_.size()); }
  uint32_t voices() const { return voices_; }
  uint32_t reader_table_offset() const { return reader_table_; }

 private:
  std::vector<uint32_t> handles_;  // sample k's handle k-th
  uint32_t voices_ = 0;
  uint32_t destinations_ = 0;
  uint32_t kernel_slots_ = 0;  // the destinations' kernels, one after the other
  uint32_t reader_table_ = 0;
  uint32_t mixer_offset_ = 0;
  uint32_t ramp_table_ = 0;
};

// The sample index a selection value picks: truncated toward zero to 32 bits (saturated; NaN
// the most negative), taken unsigned, modulo the sample count.
uint32_t sample_set_selection(float x, uint32_t samples);

}  // namespace title
