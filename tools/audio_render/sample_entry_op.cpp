// `sample_entry` (on opcode 175's framing): plays one entry of a loaded sample data set, named by
// its set and entry, through the entry's player (a PCM reader, an ADPCM cursor or a compressed
// voice) and a ramp state. Stereo entries are folded to mono. audio_render's --play registers it;
// the title never does.
#include "tools/audio_render/sample_entry_op.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/base/engine_core.h"
#include "audio/engine/audio_output.h"
#include "audio/graph/adpcm_cursor.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/opcode_table.h"
#include "audio/graph/pcm_reader.h"
#include "audio/graph/ramp_state.h"
#include "audio/registry/op_class_registry.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/xma_voice.h"

namespace prismora::audio_render {

namespace {

using namespace title;

// The player state behind the ramp: host pointers to the entry's data live here, which only a
// tool's own class may do (the state area is otherwise offsets only).
struct SamplePlayerState {
  // Must stay the first member: the callbacks receive a pointer to it and cast it back to the
  // whole state.
  OpStateBase base;
  // Selects which one of reader, cursor and voice is in use. The other two are never constructed
  // and stay zeroed, so every access has to branch on the type first.
  uint32_t type;
  uint32_t channels;
  float base_rate;   // the entry's own rate times the record's rate
  uint32_t playing;  // 0 once a non-looping entry has ended
  SampleReader reader;
  SampleCursor cursor;
  XmaVoice voice;
};

bool Compressed(uint32_t type) { return type == kSampleTypeOpus || type == kSampleTypeOpusAlt; }

// A compressed voice that reaches the end of its data stops playing.
void VoiceEnded(XmaVoice* voice) {
  // The tag is the player that instance_init handed to xma_voice_construct. Clearing playing here
  // is the only way a compressed entry ends, since PlayerRender checks the started flag just for
  // the other two kinds.
  static_cast<SamplePlayerState*>(voice->tag)->playing = 0;
  xma_voice_stop(voice);
}

// Streamed compressed entries and other kinds have no player here.
constexpr uint32_t kSampleTypeUnplayable = 0xFFFFFFFFu;

// The input value is a factor on the entry's own rate: 0.5 halves it. Zero, negative values and
// NaN fail the comparison and count as 1, so an unset input does not stop playback. Only rate_next
// is written, leaving the current rates alone.
void PlayerSetInputValue(OpStateBase* s, const TickContext*, float value) {
  auto* p = reinterpret_cast<SamplePlayerState*>(s);
  if (p->type != kSampleTypePcm16 && p->type != kSampleTypeAdpcm) return;  // compressed: rate 1
  const float rate = player_clamp_rate(p->base_rate * (value > 0.0f ? value : 1.0f));
  if (p->type == kSampleTypePcm16) {
    p->reader.rate_next = rate;
  } else {
    p->cursor.rate_next = rate;
  }
}

// Renders one block of the entry and folds it to mono into out. The result is 1 while the entry
// plays and also for its last block if that sounded, so the tail is not dropped; after that it
// returns 0 without touching out.
uint32_t PlayerRender(OpStateBase* s, float* out, const TickContext* tick) {
  auto* p = reinterpret_cast<SamplePlayerState*>(s);
  if (!p->playing) return 0;
  // Holds the channels one after the other, the second starting at kAudioBlockSamples. It is not
  // initialised.
  float block[2 * kAudioBlockSamples];
  uint8_t sounded = 0;
  const bool stereo = p->channels == 2;
  if (p->type == kSampleTypePcm16) {
    sounded = stereo ? pcm_reader_render_stereo(&p->reader, block, tick)
                     : pcm_reader_render_mono(&p->reader, block, tick);
    if (!p->reader.started) p->playing = 0;
  } else if (Compressed(p->type)) {
    // The output period counter, wrapped at kXmaRampPeriods, gives the block's place in the ramp:
    // the position runs from 0 to one less than that number, and the weight from 1/kXmaRampPeriods
    // up to 1 in the last period.
    const uint32_t period =
        g_output_period_counter.load(std::memory_order_relaxed) % kXmaRampPeriods;
    XmaBlockParams params;
    params.ramp_weight = static_cast<float>(period + 1) / static_cast<float>(kXmaRampPeriods);
    params.ramp_position = static_cast<uint16_t>(period);
    sounded = static_cast<uint8_t>(xma_voice_render(&p->voice, block, params));
    // Without sound from the voice the block may still hold stack contents, which the fold below
    // would copy to the output.
    if (!sounded) std::fill(block, block + kAudioBlockSamples * p->channels, 0.0f);
  } else {
    sounded = stereo ? adpcm_block_decode_b(&p->cursor, block, tick)
                     : adpcm_block_decode_a(&p->cursor, block, tick);
    if (!p->cursor.started) p->playing = 0;
  }
  for (uint32_t i = 0; i < kAudioBlockSamples; ++i) {
    // Half of each side keeps the level of identical channels, 0.8 and 0.8 giving 0.8, and keeps
    // the sum of two full-scale channels within full scale.
    out[i] = stereo ? 0.5f * (block[i] + block[kAudioBlockSamples + i]) : block[i];
  }
  return sounded || p->playing ? 1 : 0;
}

uint32_t PlayerActive(const OpStateBase* s) {
  return reinterpret_cast<const SamplePlayerState*>(s)->playing;
}

const SourceStateOps kPlayerOps{&PlayerSetInputValue, &PlayerRender, &PlayerActive, nullptr};

// Rounded up to a multiple of 16, so 100 bytes would take 112.
constexpr uint32_t PlayerStateBytes() { return (sizeof(SamplePlayerState) + 15) & ~15u; }

// An op whose state is two neighbouring blocks in the instance's state area: a ramp at
// state_offset_ and the player right behind it. The op drives the ramp, and the ramp pulls its
// samples from the player through kPlayerOps. The set and entry names, the rate and the resource
// handle belong to the op and are shared by its instances; playback positions are per instance.
class SampleEntryOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  // The fields are big-endian, and the names are offsets into the graph's name area. Only pointers
  // are kept, so that area has to stay in place as long as the op. The returned pointer is where
  // the next record begins.
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    set_name_ = name_text(load_be32(data + 4));
    entry_name_ = name_text(load_be32(data + 8));
    rate_ = load_be_float(data + 12);
    return data + 16;
  }
  uint32_t inline_size() const override { return 4; }
  // Takes the next free position of the state area and returns the one after both blocks. The
  // sizes have to agree with PlayerOffset and with what instance_init writes, or the next op's
  // state would be overwritten.
  uint32_t end_of_build(uint32_t running) override {
    state_offset_ = running;
    return running + ramp_state_size(0) + PlayerStateBytes();
  }
  // Builds the player first and the ramp last, so the ramp is never linked to a player that failed
  // to start. Each failure after op_state_base_construct destroys that base before returning. An
  // acquired handle is kept even on failure, and release gives it back.
  bool instance_init(GraphInstance* instance) override {
    AudioResourceTable* table = graph_->resources();
    if (!table) {
      audio_error_printf("sample_entry %s: the graph has no resource table", name_);
      return false;
    }
    // The first instance acquires the entry and later ones reuse the handle, so the single release
    // in release() balances it.
    if (handle_ == 0 &&
        table->resource_table_acquire(set_name_, entry_name_, &handle_, nullptr) != kResourceOk) {
      audio_error_printf("sample_entry %s: no entry %s in %s", name_, entry_name_, set_name_);
      return false;
    }
    SampleSource source;
    if (table->resolve_by_handle(handle_, &source) != kResourceOk ||
        source.type == kSampleTypeUnplayable) {
      audio_error_printf("sample_entry %s: entry %s of %s has no player here", name_, entry_name_,
                         set_name_);
      return false;
    }
    auto* p = Player(instance);
    // Has to come before any construction in the state, which it would wipe out.
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    op_state_base_construct(&p->base, kSampleEntryStateKind, 0, 0);
    p->type = source.type;
    p->channels = source.channels;
    // Combines the entry's sample rate with the rate in the record. A result of exactly 1 lets a
    // compressed voice run without resampling.
    p->base_rate = player_clamp_rate(static_cast<float>(source.rate) * kPlayerRateScale * rate_);
    p->playing = 1;
    const PlayerOwner owner{opcode_, this};
    if (Compressed(source.type)) {
      XmaSampleDesc desc;
      if (!xma_desc_from_source(source, &desc)) {
        op_state_destroy(&p->base);
        return false;
      }
      // The state area is raw memory, so the voice object is created in place before
      // xma_voice_construct fills it.
      new (&p->voice) XmaVoice;
      // Resampled only when the record asks for another rate.
      xma_voice_construct(&p->voice, p, p->base_rate != 1.0f ? 1 : 0, desc);
      p->voice.rate_from = p->voice.rate_to = p->base_rate;
      p->voice.end_operation = &VoiceEnded;
      xma_voice_activate(&p->voice);
    } else if (source.type == kSampleTypePcm16) {
      sample_reader_construct(&p->reader, source.channels, source.rate, source.data,
                              source.data_size, source.stream, source.looping);
      sample_reader_set_owner(&p->reader, owner);
      // All three rates start equal, so playback begins at its rate instead of gliding towards it.
      p->reader.rate_from = p->reader.rate_to = p->reader.rate_next = p->base_rate;
      if (source.channels == 2) {
        sample_reader_reset_pair_smoothing(&p->reader);
      } else {
        sample_reader_reset_smoothing(&p->reader);
      }
    } else {
      sample_cursor_init(&p->cursor, source.channels, source.rate, source.data, source.data_size,
                         source.stream, source.looping, true);
      p->cursor.owner = owner;
      // The end is counted in samples over all channels: 1000 stereo frames end at 2000.
      if (source.stream != -1) p->cursor.end_position = source.frames * source.channels;
      if (!adpcm_cursor_start(&p->cursor)) {
        op_state_destroy(&p->base);
        return false;
      }
      p->cursor.rate_from = p->cursor.rate_to = p->cursor.rate_next = p->base_rate;
    }
    RampState* ramp = Ramp(instance);
    ramp_state_init(ramp, 0, 1, 0, 0);
    // The ramp finds its source by kind and by offset within the state area, not by pointer. The
    // kind is the one register_sample_entry_op ties to kPlayerOps.
    ramp_state_set_input(ramp, static_cast<int32_t>(kSampleEntryStateKind), PlayerOffset());
    ramp_state_set_target(ramp, kUnitGain);
    return true;
  }
  // The ramp goes first because it refers to the player. The player's type is read before its base
  // is destroyed, and a voice is stopped before it is destructed.
  void instance_release(GraphInstance* instance) override {
    ramp_state_destroy(Ramp(instance));
    SamplePlayerState* p = Player(instance);
    if (Compressed(p->type)) {
      xma_voice_stop(&p->voice);
      xma_voice_destruct(&p->voice);
    } else if (p->type == kSampleTypePcm16) {
      sample_reader_destroy(&p->reader);
    } else {
      adpcm_cursor_stop(&p->cursor);
    }
    op_state_destroy(&p->base);
  }
  // Setting the handle to zero makes a second call harmless and lets a later instance acquire the
  // entry again.
  void release() override {
    if (handle_ != 0 && graph_->resources()) graph_->resources()->audio_resource_release(handle_);
    handle_ = 0;
  }
  void audio_update(GraphInstance* instance) override {
    // Only the ramp is processed; the player is rendered as its input.
    op_state_process(&Ramp(instance)->base, &instance->tick);
  }
  const char* type_name() const override { return "sample entry"; }
  uint32_t flags() const override { return kSampleEntryFlags; }
  uint32_t binding_kind() const override { return kBindingState; }
  uint32_t state_offset() const override { return state_offset_; }

 private:
  const char* name_text(uint32_t offset) const { return graph_->name_base() + offset; }
  RampState* Ramp(const GraphInstance* instance) const {
    return reinterpret_cast<RampState*>(instance->state_area + state_offset_);
  }
  SamplePlayerState* Player(const GraphInstance* instance) const {
    return reinterpret_cast<SamplePlayerState*>(instance->state_area + PlayerOffset());
  }
  uint32_t PlayerOffset() const { return state_offset_ + ramp_state_size(0); }

  const char* set_name_ = "";
  const char* entry_name_ = "";
  float rate_ = 1.0f;
  // Zero means that no entry has been acquired.
  uint32_t handle_ = 0;
  uint32_t state_offset_ = 0;
};

// The row of the op: the probe's framing, its own fields.
const OpcodeRow& SampleEntryRow() {
  // Built on the first call and static because the opcode table is given its address. That call
  // happens while the arguments of opcode_table_register_row are evaluated, so the row copied here
  // is still the one from before the registration.
  static const OpcodeRow row = [] {
    OpcodeRow r = *opcode_row(kSampleEntryOpcode);
    r.text = "sample_entry";
    r.flags = kSampleEntryFlags;
    r.field_count = 1;  // the name stays the first field
    // The offsets 8, 12 and 16 are each 4 above those load() uses for the same fields. The two
    // must change together.
    r.fields[r.field_count++] = {"set", FieldKind::kName, 8};
    r.fields[r.field_count++] = {"entry", FieldKind::kName, 12};
    r.fields[r.field_count++] = {"rate", FieldKind::kF32, 16};
    return r;
  }();
  return row;
}

}  // namespace

// Needed before a graph containing the op is loaded. The class comes last, when the state kind and
// the row it depends on are in place.
void register_sample_entry_op() {
  op_state_register_source(kSampleEntryStateKind, &kPlayerOps);
  opcode_table_register_row(kSampleEntryOpcode, &SampleEntryRow());
  op_class_register(kSampleEntryOpcode, &op_construct<SampleEntryOp>, sizeof(SampleEntryOp));
}

// Undoes the registration in reverse, so the class is gone before the row and the callbacks its
// instances rely on.
void unregister_sample_entry_op() {
  op_class_register(kSampleEntryOpcode, nullptr, 0);
  opcode_table_register_row(kSampleEntryOpcode, nullptr);
  op_state_register_source(kSampleEntryStateKind, nullptr);
}

}  // namespace prismora::audio_render
