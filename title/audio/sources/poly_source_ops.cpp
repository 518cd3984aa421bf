// The polyphonic sample sources: B voices of one sample, each a reader and a ramp state, started
// in turn by the plays; with two or more voices a mixing state sums them for the destinations.
// Stereo (opcode 53) or mono (opcode 52). Record: name, two sample names, voice count, pitch,
// rate, level and gain inputs, completion target, destination count and list.
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/opcode_table.h"
#include "audio/sources/source_classes.h"
#include "audio/sources/source_ramp.h"
#include "audio/sources/source_reader.h"

namespace title {

namespace {

// Byte offsets into the op's record, whose words are big-endian. Each sound input takes 12 bytes,
// so the last one, at 52, ends where the completion target begins.
constexpr uint32_t kFirstName = 4;
constexpr uint32_t kSecondName = 8;
constexpr uint32_t kVoiceCount = 12;
constexpr SoundInputLayout kInputs{16, 28, 40, 52};
constexpr uint32_t kCompletion = 64;
constexpr uint32_t kDestinationCount = 68;
constexpr uint32_t kRecordBytes = 72;

}  // namespace

PolySampleSourceOp::PolySampleSourceOp(Graph* graph, uint32_t opcode)
    : SampleSourceOp(graph, opcode), channels_(opcode == kOpcodePolySource2 ? 2 : 1) {}

// Returns the address just past this record, or null to refuse it. The destination list follows
// the fixed part: with two destinations its words lie at 72 and 76, and the next record starts at
// 80.
const uint8_t* PolySampleSourceOp::load(const uint8_t* data) {
  load_base(data);
  note_sound_inputs(kInputs);
  voices_ = load_be32(data + kVoiceCount);
  destinations_ = load_be32(data + kDestinationCount);
  // No voice would leave the plays nothing to start, more than eight destinations more output
  // channels than a mixing state has: both are refused with the image.
  if (voices_ == 0 || voices_ > 0xFFFFu || destinations_ > kMaxSourceDestinations) return nullptr;
  // The sample is looked up only after the counts pass, so a refused record holds no handle that
  // release() would have to give back.
  handle_ = lookup_sample(load_be32(data + kFirstName), load_be32(data + kSecondName));
  return data + kRecordBytes + 4 * destinations_;
}

// Lays out the instance's state area from the running offset: all readers, then the mixing state
// if there are two or more voices, then all ramp states. With running at 1000, 4 voices and a
// reader size of 200, the mixing state would start at 1800. Returns the end of the block, or
// kOpStateRefused when the mixing state cannot be claimed.
uint32_t PolySampleSourceOp::end_of_build(uint32_t running) {
  reader_offset_ = running;
  const uint32_t kind = sample_kind(handle_);
  if (handle_ != 0 && !source_kind_supported(kind)) {
    audio_error_printf("polyphonic sample source %s: sample kind %u has no reader", name_, kind);
  }
  reader_size_ = source_reader_size(kind);
  uint32_t offset = running + voices_ * reader_size_;
  mixer_offset_ = kNoIndex;
  kernel_slots_ = destination_kernel_slots(kRecordBytes, destinations_);
  if (voices_ >= 2) {
    mixer_offset_ = offset;
    offset = mc_state_claim(offset, voices_, channels_, channels_, kernel_slots_);
    if (offset == kOpStateRefused) return kOpStateRefused;
  }
  ramp_offset_ = offset;
  ramp_size_ = ramp_state_size(kernel_slots_);
  return offset + voices_ * ramp_size_;
}

// Builds the state in the places end_of_build reserved. Without a usable sample the ramps and the
// mixing state are still set up, so the op can be connected and processed; it just has no reader
// attached.
bool PolySampleSourceOp::instance_init(GraphInstance* instance) {
  PolySourceBlock* b = block(instance);
  b->stamp = kNoIndex;
  uint8_t* area = instance->state_area;
  const uint32_t kind = sample_kind(handle_);
  SampleSource description;
  if (handle_ != 0 && source_kind_supported(kind) &&
      describe_sample(handle_, record_word(kFirstName), record_word(kSecondName),
                      &description)) {
    AUDIO_ASSERT(description.channels == channels_, nullptr);
    const uint8_t resample = resample_flag(description.rate, kInputs);
    for (uint32_t i = 0; i < voices_; ++i) {
      // A voice's reader lets go of its data once it ends: the next play restarts it anyway.
      if (!source_reader_construct(area + reader_offset_ + i * reader_size_, kind, channels_, 0,
                                   resample, description)) {
        break;
      }
      SourceReader* r = reader(instance, i);
      source_reader_seek(r, 0);
      source_reader_set_end_target(r, PlayerOwner{opcode_, this, instance});
    }
  }
  MultiChannelOpState* mc = nullptr;
  if (voices_ >= 2) {
    // The casts to 16 bits lose nothing in the voice count, because load() refuses more than
    // 0xFFFF voices.
    mc = op_state_init(area + mixer_offset_, 0, static_cast<uint16_t>(voices_),
                       static_cast<uint16_t>(channels_), static_cast<uint16_t>(channels_),
                       static_cast<uint16_t>(kernel_slots_));
  }
  for (uint32_t i = 0; i < voices_; ++i) {
    RampState* rs = ramp(instance, i);
    source_ramp_init(rs, channels_, static_cast<uint16_t>(kernel_slots_), 1);
    if (mc) {
      // The mixing state finds its inputs by offset in the state area, so voice i's offset here
      // must match the one ramp() computes.
      mc_state_set_input(mc, i, kStateKindRamp, ramp_offset_ + i * ramp_size_);
      // Each voice passes straight through: left to left, right to right.
      for (uint32_t row = 0; row < channels_; ++row) {
        for (uint32_t column = 0; column < channels_; ++column) {
          mc_state_set_gain(mc, i, row, column, row == column ? kUnitCeiling : kFloorValue);
        }
      }
    }
    if (reader(instance, i)) {
      source_ramp_attach(rs, kRampInputReader, reader_offset_ + i * reader_size_);
    }
  }
  // Unset caches and a stamp of kNoIndex keep the first update from taking these starting values
  // for ones already refreshed.
  b->caches = {kUnsetValue, kUnsetValue, kUnsetValue, kUnsetValue};
  // start_voice adds one before it plays, so -1 makes voice 0 the first; update() also reads it as
  // "nothing played yet".
  b->current_voice = -1;
  b->active_voices = 0;
  b->progress = kFloorValue;
  b->at_rest = 0;
  return true;
}

// Binds the destinations to whichever state gives the op's output: the mixing state with two or
// more voices, the only ramp with one. Empty entries are passed on to the binding as well.
void PolySampleSourceOp::connect(GraphInstance* instance) {
  MultiChannelOpState* mc = mixer(instance);
  RampState* single = voices_ == 1 ? ramp(instance, 0) : nullptr;
  uint32_t slot = 0;  // each destination's kernels take consecutive slots
  for (uint32_t k = 0; k < destinations_; ++k) {
    const uint32_t entry = record_word(kRecordBytes + 4 * k);
    if (entry != kNoIndex && !graph_->op(entry)) {
      AUDIO_ASSERT(false, nullptr);
    }
    const uint32_t first = slot;
    if (mc) slot = bind_destination_kernels(&mc->base, first, entry, instance);
    if (single) slot = bind_destination_kernels(&single->base, first, entry, instance);
  }
}

// Refreshes the sound inputs at most once per tick, however often it is called: a play command and
// the audio update can both ask for it in the same tick. A changed rate or gain goes to all
// voices, idle ones too, so a voice started later already has it.
void PolySampleSourceOp::update(GraphInstance* instance) {
  PolySourceBlock* b = block(instance);
  if (b->stamp == instance->tick.tick_stamp) return;
  const SoundRefresh r = refresh_sound(instance, kInputs, &b->caches);
  if (r.rate_changed || r.gain_changed) b->at_rest = 0;
  for (uint32_t i = 0; i < voices_ && (r.rate_changed || r.gain_changed); ++i) {
    if (r.rate_changed) source_ramp_set_rate(ramp(instance, i), r.rate);
    if (r.gain_changed) source_ramp_set_gain(ramp(instance, i), r.gain);
  }
  if (b->current_voice != -1) {
    const SourceReader* rd = reader(instance, static_cast<uint32_t>(b->current_voice));
    const float p = rd ? source_reader_progress(rd) : kFloorValue;
    // Progress is that of the voice started last. Once it reaches kUnitCeiling it reads as
    // kFloorValue, so a finished voice shows no progress.
    b->progress = p < kUnitCeiling ? p : kFloorValue;
  }
  b->stamp = instance->tick.tick_stamp;
}

// Skips the whole mix while nothing in it can change. at_rest is set only after a full pass that
// found everything settled, and a play, a stop or a changed rate or gain clears it.
void PolySampleSourceOp::audio_update(GraphInstance* instance) {
  update(instance);
  PolySourceBlock* b = block(instance);
  const TickContext& t = instance->tick;
  OpStateBase* state = op_state_at(&t, state_offset());
  // A hold's edge moves the gains: the mix runs in full then.
  if (b->at_rest && !t.hold_released && !t.hold_set) {
    // The state is still stamped for this tick, although nothing was processed.
    state->tick_stamp = static_cast<int32_t>(t.tick_stamp);
    return;
  }
  op_state_process(state, &t);
  b->at_rest = settled(instance) ? 1 : 0;
}

// True when another pass would give the same silence. A single voice has no mixing state, so it
// never counts as settled and is processed each tick; neither does a mix with kernels bound, since
// those may still have work.
bool PolySampleSourceOp::settled(const GraphInstance* instance) const {
  MultiChannelOpState* mc = mixer(instance);
  if (!mc || mc->base.active || mc->base.output_silent || op_state_has_kernels(&mc->base)) {
    return false;
  }
  // Gains are 4 bytes each: 4 inputs, 2 channels and 2 outputs make 16 gains, so 64 bytes are
  // compared. The match is bit for bit, so a gain still on its way to its target keeps the mix
  // running.
  const uint32_t count = uint32_t{mc->input_count} * mc->channels * mc->outputs;
  if (std::memcmp(mc_state_current(mc), mc_state_target(mc), 4 * count) != 0) return false;
  for (uint32_t i = 0; i < voices_; ++i) {
    if (!ramp_state_settled(ramp(instance, i))) return false;
  }
  return true;
}

// Plays the next voice in turn: with three voices the plays use 0, 1, 2, then 0 again. The turn
// does not look for an idle voice, so a play can restart one that is still sounding; that restart
// leaves the count as it was.
void PolySampleSourceOp::start_voice(GraphInstance* instance) {
  PolySourceBlock* b = block(instance);
  b->at_rest = 0;
  uint32_t v = static_cast<uint32_t>(b->current_voice + 1);
  if (v >= voices_) v = 0;
  b->current_voice = static_cast<int32_t>(v);
  RampState* rs = ramp(instance, v);
  const bool was_running = source_ramp_is_running(rs, instance) != 0;
  source_ramp_set_start(rs, instance, 0);
  source_ramp_start(rs, instance);
  // Only a voice that was idle and now sounds adds one: the count never runs ahead of them.
  if (!was_running && source_ramp_is_running(rs, instance)) ++b->active_voices;
}

// Stops all voices but leaves current_voice alone, so the next play carries on with the turn.
void PolySampleSourceOp::stop(GraphInstance* instance) {
  for (uint32_t i = 0; i < voices_; ++i) source_ramp_stop(ramp(instance, i), instance);
  block(instance)->active_voices = 0;
  block(instance)->at_rest = 0;
}

void PolySampleSourceOp::command(GraphInstance* instance, uint32_t port) {
  switch (port) {
    case kSourcePortPlay:
      // Inputs are refreshed before the start, so the new voice begins with this tick's rate and
      // gain.
      update(instance);
      start_voice(instance);
      return;
    case kSourcePortStop: stop(instance); return;
    default: AUDIO_ASSERT(false, nullptr); return;
  }
}

float PolySampleSourceOp::value(GraphInstance* instance, uint32_t port) const {
  const PolySourceBlock* b = block(instance);
  switch (port) {
    case 0: return b->progress;
    case 1: return static_cast<float>(b->active_voices);
    default: AUDIO_ASSERT(false, nullptr); return kFloorValue;
  }
}

// Runs for each voice whose data ends, so the completion target is triggered once per voice, not
// once when the last one falls silent. An end that arrives after stop() has zeroed the count
// leaves it at zero.
void PolySampleSourceOp::source_end_of_data(GraphInstance* instance) {
  trigger_completion(record_word(kCompletion), instance->inline_area, channels_ == 1);
  PolySourceBlock* b = block(instance);
  if (b->active_voices > 0) --b->active_voices;  // never wraps below the voices that play
}

void PolySampleSourceOp::instance_release(GraphInstance* instance) {
  for (uint32_t i = 0; i < voices_; ++i) {
    // Each reader goes before the ramp state that takes its input from it, and the mixing state,
    // which reads the ramps, goes last.
    if (SourceReader* rd = reader(instance, i)) source_reader_destroy(rd);
    source_ramp_destroy(ramp(instance, i));
  }
  if (MultiChannelOpState* mc = mixer(instance)) mc_state_destroy(mc);
}

void PolySampleSourceOp::release() {
  release_sample(handle_);
  handle_ = 0;
}

uint32_t PolySampleSourceOp::flags() const { return opcode_row(opcode_)->flags; }

RampState* PolySampleSourceOp::ramp(const GraphInstance* instance, uint32_t voice) const {
  return reinterpret_cast<RampState*>(instance->state_area + ramp_offset_ + voice * ramp_size_);
}

SourceReader* PolySampleSourceOp::reader(const GraphInstance* instance, uint32_t voice) const {
  // A sample kind without a reader reserves no bytes, so the computed address would belong to the
  // mixing state or a ramp.
  if (reader_size_ == 0) return nullptr;
  return source_reader_at(instance->state_area, reader_offset_ + voice * reader_size_);
}

MultiChannelOpState* PolySampleSourceOp::mixer(const GraphInstance* instance) const {
  if (voices_ < 2) return nullptr;
  auto* mc = reinterpret_cast<MultiChannelOpState*>(instance->state_area + mixer_offset_);
  // The kind word is checked because the area holds a mixing state only once instance_init has
  // built it.
  return mc->base.kind == kStateKindMultiChannel ? mc : nullptr;
}

}  // namespace title
