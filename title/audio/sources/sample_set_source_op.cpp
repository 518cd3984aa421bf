// The sample-set source (opcode 54): n samples, each on w mono voices (a reader and a ramp
// state), all summed by one mixing state. A selection input picks the sample the plays use;
// a play waits for the next update, which reads the inputs first. Record: name, voice count,
// the shared first sample name, sample count, selection, pitch, rate, level and gain inputs,
// completion target, destination count and list, then one second name per sample.
#include <cmath>
#include <cstdint>
#include <limits>

#include "audio/base/audio_diag.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/opcode_table.h"
#include "audio/sources/source_classes.h"
#include "audio/sources/source_ramp.h"
#include "audio/sources/source_reader.h"

namespace title {

namespace {

// Byte positions within the record, as load reads them through its data pointer and the later
// methods through record_word and input.
constexpr uint32_t kVoiceCount = 4;
constexpr uint32_t kFirstName = 8;
constexpr uint32_t kSampleCount = 12;
constexpr uint32_t kSelection = 16;
// Pitch, rate, level and gain, in the order of SoundInputLayout. Each input is a triple of three
// 4-byte words, so the selection at 16 ends where pitch begins at 28, and gain at 64 ends at the
// completion word at 76.
constexpr SoundInputLayout kInputs{28, 40, 52, 64};
constexpr uint32_t kCompletion = 76;
constexpr uint32_t kDestinationCount = 80;
constexpr uint32_t kRecordBytes = 84;
constexpr uint32_t kMonoChannels = 1;

}  // namespace

// Truncates x toward zero and wraps it into the sample range through unsigned arithmetic. With 4
// samples 5.9 becomes 5 and picks 1, and -1 becomes 4294967295 and picks 3; with 3 samples -1
// picks 0. The range tests come before the cast because converting a NaN or an out-of-range float
// to int32_t is undefined in C++.
uint32_t sample_set_selection(float x, uint32_t samples) {
  int32_t i;
  if (std::isnan(x) || x < -2147483648.0f) {
    i = std::numeric_limits<int32_t>::min();
  } else if (x >= 2147483647.0f) {
    i = std::numeric_limits<int32_t>::max();
  } else {
    i = static_cast<int32_t>(x);
  }
  return samples == 0 ? 0 : static_cast<uint32_t>(i) % samples;
}

const uint8_t* SampleSetSourceOp::load(const uint8_t* data) {
  load_base(data);
  note_sound_inputs(kInputs);
  voices_ = load_be32(data + kVoiceCount);
  const uint32_t n = load_be32(data + kSampleCount);
  destinations_ = load_be32(data + kDestinationCount);
  // A set without samples or voices could start nothing, and more than eight destinations pass
  // the mixing state's outputs: the image is refused.
  if (n == 0 || voices_ == 0 || destinations_ > kMaxSourceDestinations ||
      uint64_t{n} * voices_ > 0xFFFFu) {
    return nullptr;
  }
  // The second names follow the destination list. With 2 destinations they start at 84 + 8 = 92,
  // and 3 samples put the returned end of the record at 104.
  const uint32_t names = kRecordBytes + 4 * destinations_;
  handles_.assign(n, 0);
  for (uint32_t k = 0; k < n; ++k) {
    // A failed lookup leaves handle 0 in its place, so the other samples keep the indices the
    // selection counts by.
    handles_[k] = lookup_sample(load_be32(data + kFirstName), load_be32(data + names + 4 * k));
  }
  return data + names + 4 * n;
}

// Lays out the state area from the offset it is given: reader table, the readers of each sample
// voice by voice, mixing state, ramp table, ramp states. It returns the first offset behind them.
// instance_init walks the same order with the same sizes, so a change to one must be made in the
// other.
uint32_t SampleSetSourceOp::end_of_build(uint32_t running) {
  const uint32_t n = samples();
  reader_table_ = running;
  uint32_t offset = running + sizeof(SourceTableEntry) * n;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t kind = sample_kind(handles_[k]);
    if (handles_[k] != 0 && !source_kind_supported(kind)) {
      audio_error_printf("sample set %s: sample %u of kind %u has no reader", name_, k, kind);
    }
    offset += voices_ * source_reader_size(kind);
  }
  mixer_offset_ = offset;
  // Both the mixing state's claim and ramp_state_size depend on the slot count, so it has to be
  // known before either.
  kernel_slots_ = destination_kernel_slots(kRecordBytes, destinations_);
  offset = mc_state_claim(offset, n * voices_, 1, 1, kernel_slots_);
  if (offset == kOpStateRefused) return kOpStateRefused;
  ramp_table_ = offset;
  offset += sizeof(SourceTableEntry) * n;
  return offset + n * voices_ * ramp_state_size(kernel_slots_);
}

// Builds one instance inside the area end_of_build laid out: readers first, then the mixing state,
// then the ramps that join the two. The reader table must be filled before the ramp loop, which
// takes from it whether a voice has a reader to attach.
bool SampleSetSourceOp::instance_init(GraphInstance* instance) {
  SampleSetBlock* b = block(instance);
  b->stamp = kNoIndex;
  b->next_voice = 0;
  uint8_t* area = instance->state_area;
  const uint32_t n = samples();
  auto* readers = reinterpret_cast<SourceTableEntry*>(area + reader_table_);
  uint32_t running = reader_table_ + sizeof(SourceTableEntry) * n;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t kind = sample_kind(handles_[k]);
    const uint32_t size = source_reader_size(kind);
    // A sample without a reader keeps size 0: its voices find no reader to play.
    readers[k] = {running, 0};
    if (handles_[k] == 0 || size == 0) continue;
    const uint32_t second_name = record_word(kRecordBytes + 4 * destinations_ + 4 * k);
    SampleSource description;
    if (describe_sample(handles_[k], record_word(kFirstName), second_name, &description)) {
      AUDIO_ASSERT(description.channels == kMonoChannels, nullptr);
      const uint8_t resample = resample_flag(description.rate, kInputs);
      bool built = true;
      for (uint32_t m = 0; m < voices_ && built; ++m) {
        built = source_reader_construct(area + running + m * size, kind, kMonoChannels, 0,
                                        resample, description);
        if (!built) break;
        auto* r = reinterpret_cast<SourceReader*>(area + running + m * size);
        source_reader_seek(r, 0);
        source_reader_set_end_target(r, PlayerOwner{opcode_, this, instance});
      }
      // The size is stored only when every voice was built, because a non-zero size is what
      // reader() and the ramp loop take as the sign that readers exist.
      if (built) readers[k].size = size;
    }
    // The space is stepped over even if the description or a reader failed, which keeps the
    // following samples at the offsets reserved for them.
    running += voices_ * size;
  }
  MultiChannelOpState* mc =
      op_state_init(area + mixer_offset_, 0, static_cast<uint16_t>(n * voices_), 1, 1,
                    static_cast<uint16_t>(kernel_slots_));
  auto* ramps = reinterpret_cast<SourceTableEntry*>(area + ramp_table_);
  const uint32_t ramp_size = ramp_state_size(kernel_slots_);
  running = ramp_table_ + sizeof(SourceTableEntry) * n;
  for (uint32_t k = 0; k < n; ++k) {
    // ramp() finds its state through this table, so the entry must be written before the voice
    // loop calls it.
    ramps[k] = {running, ramp_size};
    for (uint32_t m = 0; m < voices_; ++m, running += ramp_size) {
      RampState* rs = ramp(instance, k, m);
      source_ramp_init(rs, kMonoChannels, static_cast<uint16_t>(kernel_slots_), 1);
      // Inputs are numbered sample by sample: with 4 voices, voice 1 of sample 2 is input 9. Every
      // voice is wired to the mixer, with or without a reader.
      const uint32_t input = k * voices_ + m;
      mc_state_set_input(mc, input, kStateKindRamp, running);
      mc_state_set_gain(mc, input, 0, 0, kUnitCeiling);
      if (readers[k].size != 0) {
        source_ramp_attach(rs, kRampInputReader, readers[k].offset + m * readers[k].size);
      }
    }
  }
  b->selection_cache = kUnsetValue;
  b->caches = {kUnsetValue, kUnsetValue, kUnsetValue, kUnsetValue};
  b->pending_play = 0;
  b->active_voices = 0;
  // start_voice refuses this index, so nothing can play until an update has made a selection.
  b->selected = kNoIndex;
  return true;
}

void SampleSetSourceOp::connect(GraphInstance* instance) {
  MultiChannelOpState* mc = mixer(instance);
  if (!mc) return;
  uint32_t slot = 0;  // each destination's kernels take consecutive slots
  for (uint32_t k = 0; k < destinations_; ++k) {
    const uint32_t entry = record_word(kRecordBytes + 4 * k);
    if (entry != kNoIndex && !graph_->op(entry)) {
      AUDIO_ASSERT(false, nullptr);
    }
    slot = bind_destination_kernels(&mc->base, slot, entry, instance);
  }
}

// Runs once per tick: the stamp turns further calls in the same tick into no-ops. A play commanded
// after this tick's update therefore starts in the next one.
void SampleSetSourceOp::update(GraphInstance* instance) {
  SampleSetBlock* b = block(instance);
  if (b->stamp == instance->tick.tick_stamp) return;
  const uint32_t k = sample_set_selection(input(instance, kSelection), samples());
  // The index is cached as a float so that it shares the change test of the sound inputs. load
  // keeps the sample count within 65535, where a float holds every integer exactly.
  const float f = static_cast<float>(k);
  if (source_input_changed(f, b->selection_cache)) {
    b->selection_cache = f;
    b->selected = k;
  }
  const SoundRefresh r = refresh_sound(instance, kInputs, &b->caches);
  // New values go to the voices of all samples, not just the selected one. start_voice sends
  // neither rate nor gain, so an idle voice must already hold the current ones.
  if (r.rate_changed || r.gain_changed) {
    for (uint32_t s = 0; s < samples(); ++s) {
      for (uint32_t m = 0; m < voices_; ++m) {
        if (r.rate_changed) source_ramp_set_rate(ramp(instance, s, m), r.rate);
        if (r.gain_changed) source_ramp_set_gain(ramp(instance, s, m), r.gain);
      }
    }
  }
  if (b->pending_play) {
    b->pending_play = 0;
    start_voice(instance);
  }
  b->stamp = instance->tick.tick_stamp;
}

// The update comes first so that new rates, gains and starts are in the ramps before the mixing
// state is processed.
void SampleSetSourceOp::audio_update(GraphInstance* instance) {
  update(instance);
  op_state_process(op_state_at(&instance->tick, mixer_offset_), &instance->tick);
}

// Takes voices in rotation, with one counter shared by all samples: with 3 voices, successive
// plays use 0, 1, 2, 0, whichever sample is selected. When the rotation comes back to a voice that
// still runs, that voice is restarted.
void SampleSetSourceOp::start_voice(GraphInstance* instance) {
  SampleSetBlock* b = block(instance);
  if (b->selected >= samples()) return;
  const uint32_t v = b->next_voice < voices_ ? b->next_voice : 0;
  RampState* rs = ramp(instance, b->selected, v);
  const bool was_running = source_ramp_is_running(rs, instance) != 0;
  source_ramp_set_start(rs, instance, 0);
  source_ramp_start(rs, instance);
  // Only a change from idle to running counts. A restarted voice is already in the count, and a
  // start that did not take must not enter it.
  if (!was_running && source_ramp_is_running(rs, instance)) ++b->active_voices;
  b->next_voice = v + 1 < voices_ ? v + 1 : 0;
}

// Stops the voices of every sample, since earlier selections may still be sounding, and then
// clears the count outright.
void SampleSetSourceOp::stop(GraphInstance* instance) {
  for (uint32_t k = 0; k < samples(); ++k) {
    for (uint32_t m = 0; m < voices_; ++m) {
      source_ramp_stop(ramp(instance, k, m), instance);
      if (SourceReader* rd = reader(instance, k, m)) source_reader_stop(rd);
    }
  }
  block(instance)->active_voices = 0;
}

void SampleSetSourceOp::command(GraphInstance* instance, uint32_t port) {
  switch (port) {
    // Play only sets a flag, so several plays before the next update start one voice; stop acts at
    // once.
    case kSourcePortPlay: block(instance)->pending_play = 1; return;
    case kSourcePortStop: stop(instance); return;
    default: AUDIO_ASSERT(false, nullptr); return;
  }
}

float SampleSetSourceOp::value(GraphInstance* instance, uint32_t port) const {
  switch (port) {
    case 0: return static_cast<float>(samples());
    case 1: return static_cast<float>(block(instance)->active_voices);
    default: AUDIO_ASSERT(false, nullptr); return kFloorValue;
  }
}

// Each call triggers the completion target, whether or not other voices still play. The trigger
// goes out before the count on port 1 drops.
void SampleSetSourceOp::source_end_of_data(GraphInstance* instance) {
  trigger_completion(record_word(kCompletion), instance->inline_area, false);
  SampleSetBlock* b = block(instance);
  if (b->active_voices > 0) --b->active_voices;  // never wraps below the voices that play
}

void SampleSetSourceOp::instance_release(GraphInstance* instance) {
  for (uint32_t k = 0; k < samples(); ++k) {
    for (uint32_t m = 0; m < voices_; ++m) {
      // Readers may be absent, while instance_init sets up a ramp for each voice, so only the
      // reader needs the null test.
      if (SourceReader* rd = reader(instance, k, m)) source_reader_destroy(rd);
      source_ramp_destroy(ramp(instance, k, m));
    }
  }
  if (MultiChannelOpState* mc = mixer(instance)) mc_state_destroy(mc);
}

void SampleSetSourceOp::release() {
  for (uint32_t& handle : handles_) {
    release_sample(handle);
    // release_sample ignores 0, so clearing the handle makes a repeated release harmless.
    handle = 0;
  }
}

uint32_t SampleSetSourceOp::flags() const { return opcode_row(opcode_)->flags; }

// The last sample answers for the whole set; if its lookup failed the result is
// kResourceTypeUnknown, whatever the others hold.
uint32_t SampleSetSourceOp::sample_query() const {
  uint32_t last = kResourceTypeUnknown;
  for (uint32_t handle : handles_) last = sample_kind(handle);
  return last;
}

SampleSetBlock* SampleSetSourceOp::block(const GraphInstance* instance) const {
  return reinterpret_cast<SampleSetBlock*>(inline_record(instance));
}

// The table gives the sample's first ramp and the stride: offset 1000 and size 64 put voice 3 at
// 1192.
RampState* SampleSetSourceOp::ramp(const GraphInstance* instance, uint32_t sample,
                                   uint32_t voice) const {
  const auto* ramps = reinterpret_cast<const SourceTableEntry*>(instance->state_area + ramp_table_);
  return reinterpret_cast<RampState*>(instance->state_area + ramps[sample].offset +
                                      voice * ramps[sample].size);
}

SourceReader* SampleSetSourceOp::reader(const GraphInstance* instance, uint32_t sample,
                                        uint32_t voice) const {
  const auto* readers =
      reinterpret_cast<const SourceTableEntry*>(instance->state_area + reader_table_);
  // Size 0 marks a sample whose readers were not built; callers must expect null.
  if (readers[sample].size == 0) return nullptr;
  return source_reader_at(instance->state_area,
                          readers[sample].offset + voice * readers[sample].size);
}

MultiChannelOpState* SampleSetSourceOp::mixer(const GraphInstance* instance) const {
  auto* mc = reinterpret_cast<MultiChannelOpState*>(instance->state_area + mixer_offset_);
  // The kind is checked so that connect and instance_release pass over an area that holds no
  // mixing state.
  return mc->base.kind == kStateKindMultiChannel ? mc : nullptr;
}

}  // namespace title
