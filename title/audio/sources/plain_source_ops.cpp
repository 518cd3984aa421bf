// The plain sample sources: one sample, one reader and one ramp state, stereo (opcode 57) or
// mono (opcode 56). Record: name, two sample names, pitch, rate, level, gain and start-offset
// inputs, completion target, destination count and list.
#include "audio/base/audio_diag.h"
#include "audio/graph/opcode_table.h"
#include "audio/sources/source_classes.h"
#include "audio/sources/source_ramp.h"
#include "audio/sources/source_reader.h"

namespace title {

namespace {

constexpr uint32_t kFirstName = 4;
constexpr uint32_t kSecondName = 8;
constexpr SoundInputLayout kInputs{12, 24, 36, 48};
constexpr uint32_t kStartOffset = 60;
constexpr uint32_t kCompletion = 72;
constexpr uint32_t kDestinationCount = 76;
constexpr uint32_t kRecordBytes = 80;

}  // namespace

PlainSampleSourceOp::PlainSampleSourceOp(Graph* graph, uint32_t opcode)
    : SampleSourceOp(graph, opcode), channels_(opcode == kOpcodeSource2 ? 2 : 1) {}

const uint8_t* PlainSampleSourceOp::load(const uint8_t* data) {
  load_base(data);
  note_sound_inputs(kInputs);
  destinations_ = load_be32(data + kDestinationCount);
  handle_ = lookup_sample(load_be32(data + kFirstName), load_be32(data + kSecondName));
  return data + kRecordBytes + 4 * uint64_t{destinations_};
}

uint32_t PlainSampleSourceOp::end_of_build(uint32_t running) {
  reader_offset_ = running;
  const uint32_t kind = sample_kind(handle_);
  if (handle_ != 0 && !source_kind_supported(kind)) {
    audio_error_printf("sample source %s: sample kind %u has no reader", name_, kind);
  }
  ramp_offset_ = running + source_reader_size(kind);
  kernel_slots_ = destination_kernel_slots(kRecordBytes, destinations_ & 0xFFFFu);
  return ramp_offset_ + ramp_state_size(kernel_slots_ & 0xFFFFu);
}

bool PlainSampleSourceOp::instance_init(GraphInstance* instance) {
  PlainSourceBlock* b = block(instance);
  b->stamp = kNoIndex;
  b->kind = sample_kind(handle_);
  uint8_t* area = instance->state_area;
  SampleSource description;
  if (handle_ != 0 && source_kind_supported(b->kind) &&
      describe_sample(handle_, record_word(kFirstName), record_word(kSecondName),
                      &description)) {
    AUDIO_ASSERT(description.channels == channels_, nullptr);
    if (source_reader_construct(area + reader_offset_, b->kind, channels_, 1,
                                resample_flag(description.rate, kInputs), description)) {
      SourceReader* r = reader(instance);
      source_reader_seek(r, 0);
      source_reader_set_end_target(r, PlayerOwner{opcode_, this, instance});
    }
  }
  RampState* rs = ramp(instance);
  source_ramp_init(rs, channels_, static_cast<uint16_t>(kernel_slots_), 0);
  // A ramp without a reader takes no input: it stays silent, whatever plays it.
  if (reader(instance)) source_ramp_attach(rs, kRampInputReader, reader_offset_);
  b->caches = {kUnsetValue, kUnsetValue, kUnsetValue, kUnsetValue};
  b->progress = kFloorValue;
  b->playing = 0;
  return true;
}

void PlainSampleSourceOp::connect(GraphInstance* instance) {
  RampState* rs = ramp(instance);
  const uint32_t n = destinations_ & 0xFFFFu;
  // Each destination's kernels take consecutive slots. The stereo source keeps a place for an
  // empty entry; the mono one numbers its slots over the used entries only.
  uint32_t next_input = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = record_word(kRecordBytes + 4 * i);
    const AudioOp* destination = entry == kNoIndex ? nullptr : graph_->op(entry);
    if (entry != kNoIndex && !destination) {
      AUDIO_ASSERT(false, nullptr);
    }
    if (channels_ == 2) {
      next_input = bind_destination_kernels(&rs->base, next_input, entry, instance);
      continue;
    }
    if (!destination) continue;
    const uint32_t c = destination->source_channel_count(instance);
    for (uint32_t k = 0; k < c; ++k) {
      // The ramp has room for each entry's kernels once: channels past them would bind
      // outside it.
      if (next_input + destination->kernel_slot_count() > kernel_slots_) {
        audio_error_printf("sample source %s: destinations ask more channels than its %u inputs",
                           name_, n);
        return;
      }
      next_input = bind_destination_kernels(&rs->base, next_input, entry, instance);
    }
  }
}

void PlainSampleSourceOp::update(GraphInstance* instance) {
  PlainSourceBlock* b = block(instance);
  if (b->stamp == instance->tick.tick_stamp) return;
  const SoundRefresh r = refresh_sound(instance, kInputs, &b->caches);
  if (r.rate_changed) source_ramp_set_rate(ramp(instance), r.rate);
  if (r.gain_changed) source_ramp_set_gain(ramp(instance), r.gain);
  const SourceReader* rd = reader(instance);
  b->progress = rd ? source_reader_progress(rd) : kFloorValue;
  b->stamp = instance->tick.tick_stamp;
}

void PlainSampleSourceOp::audio_update(GraphInstance* instance) {
  update(instance);
  op_state_process(&ramp(instance)->base, &instance->tick);
}

void PlainSampleSourceOp::start(GraphInstance* instance) {
  PlainSourceBlock* b = block(instance);
  RampState* rs = ramp(instance);
  const float offset = input(instance, kStartOffset);
  SourceReader* rd = reader(instance);
  if (!rd) return;
  const uint32_t frames = source_reader_length(rd);
  const uint32_t frame = source_start_frame(offset, frames);
  // A start at or past the end has nothing to play: the voice is silenced instead of carrying
  // on from wherever it was, and its data has ended at once, so the completion target still
  // hears of it (a chain "A, then B when A ends" reaches B).
  if (frame >= frames) {
    stop(instance);
    source_end_of_data(instance);
    return;
  }
  const bool was_running = source_ramp_is_running(rs, instance) != 0;
  source_ramp_set_start(rs, instance, frame);
  source_ramp_start(rs, instance);
  if (!was_running && source_ramp_is_running(rs, instance)) b->playing = 1;
}

void PlainSampleSourceOp::stop(GraphInstance* instance) {
  source_ramp_stop(ramp(instance), instance);
  block(instance)->playing = 0;
}

void PlainSampleSourceOp::command(GraphInstance* instance, uint32_t port) {
  switch (port) {
    case kSourcePortPlay:
      update(instance);
      start(instance);
      return;
    case kSourcePortStop: stop(instance); return;
    default: AUDIO_ASSERT(false, nullptr); return;
  }
}

float PlainSampleSourceOp::value(GraphInstance* instance, uint32_t port) const {
  const PlainSourceBlock* b = block(instance);
  switch (port) {
    case 0: return b->progress;
    case 1: return static_cast<float>(b->playing);
    default: AUDIO_ASSERT(false, nullptr); return kFloorValue;
  }
}

void PlainSampleSourceOp::source_end_of_data(GraphInstance* instance) {
  trigger_completion(record_word(kCompletion), instance->inline_area, channels_ == 1);
  block(instance)->playing = 0;
}

void PlainSampleSourceOp::instance_release(GraphInstance* instance) {
  if (SourceReader* rd = reader(instance)) source_reader_destroy(rd);
  source_ramp_destroy(ramp(instance));
}

void PlainSampleSourceOp::release() {
  release_sample(handle_);
  handle_ = 0;
}

uint32_t PlainSampleSourceOp::flags() const { return opcode_row(opcode_)->flags; }

PlainSourceBlock* PlainSampleSourceOp::block(const GraphInstance* instance) const {
  return reinterpret_cast<PlainSourceBlock*>(inline_record(instance));
}

RampState* PlainSampleSourceOp::ramp(const GraphInstance* instance) const {
  return reinterpret_cast<RampState*>(instance->state_area + ramp_offset_);
}

SourceReader* PlainSampleSourceOp::reader(const GraphInstance* instance) const {
  // An unsupported kind reserves no reader: the ramp state lies where it would be.
  if (ramp_offset_ == reader_offset_) return nullptr;
  return source_reader_at(instance->state_area, reader_offset_);
}

}  // namespace title
