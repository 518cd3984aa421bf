#include "audio/sources/source_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/base/adpcm_format.h"
#include "audio/base/audio_diag.h"
#include "audio/base/engine_core.h"
#include "audio/graph/adpcm_cursor.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/sources/source_constants.h"
#include "audio/sources/xma_voice.h"

namespace title {

namespace {

constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15) & ~15u; }
constexpr uint32_t kHeadBytes = RoundUp16(sizeof(SourceReader));

template <typename Player>
Player* PlayerOf(SourceReader* r) {
  return reinterpret_cast<Player*>(reinterpret_cast<uint8_t*>(r) + kHeadBytes);
}
template <typename Player>
const Player* PlayerOf(const SourceReader* r) {
  return reinterpret_cast<const Player*>(reinterpret_cast<const uint8_t*>(r) + kHeadBytes);
}

// Bytes of the kind's player, behind the head; the held-back blocks follow it.
uint32_t PlayerBytes(uint32_t kind) {
  switch (kind) {
    case kSourceKindPcm: return RoundUp16(sizeof(SampleReader));
    case kSourceKindCursor: return RoundUp16(sizeof(SampleCursor));
    case kSourceKindFilter:
    case kSourceKindFilterAlt: return RoundUp16(sizeof(XmaVoice));
    default: return 0;
  }
}
// A reader's held-back samples: a block for each channel (stereo at most).
constexpr uint32_t kHeldBytes = 2 * kAudioBlockBytes;

float* Held(SourceReader* r, uint32_t channel) {
  return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(r) + kHeadBytes +
                                  PlayerBytes(r->sample_kind)) +
         channel * kAudioBlockSamples;
}

uint32_t Position(const SourceReader* r) {
  switch (r->sample_kind) {
    case kSourceKindPcm: return PlayerOf<SampleReader>(r)->position;
    case kSourceKindCursor: {
      const int32_t p = PlayerOf<SampleCursor>(r)->position;
      return p < 0 ? r->frames : static_cast<uint32_t>(p) / r->channels;
    }
    default: return PlayerOf<XmaVoice>(r)->position;
  }
}

bool Ended(const SourceReader* r) {
  switch (r->sample_kind) {
    case kSourceKindPcm: {
      const SampleReader* pcm = PlayerOf<SampleReader>(r);
      return !pcm->looping && sample_reader_at_end(pcm);
    }
    case kSourceKindCursor: return !PlayerOf<SampleCursor>(r)->started;
    default: return PlayerOf<XmaVoice>(r)->at_end != 0;
  }
}

// The compressed voice's ramp weight: where this output period lies in the voice's rate ramp.
XmaBlockParams VoiceBlock() {
  const uint32_t period = g_output_period_counter.load(std::memory_order_relaxed) % kXmaRampPeriods;
  XmaBlockParams p;
  p.ramp_weight = static_cast<float>(period + 1) / static_cast<float>(kXmaRampPeriods);
  p.ramp_position = static_cast<uint16_t>(period);
  return p;
}

// The ramp hands its input value, the playback rate, to its input every tick it plays.
void SetRate(OpStateBase* state, const TickContext*, float rate) {
  source_reader_set_rate(reinterpret_cast<SourceReader*>(state), rate);
}

// Stops the player; what the play held back stays for the next tick.
void StopPlayer(SourceReader* r) {
  r->running = 0;
  switch (r->sample_kind) {
    case kSourceKindPcm: sample_reader_stop(PlayerOf<SampleReader>(r)); break;
    case kSourceKindCursor: adpcm_cursor_stop(PlayerOf<SampleCursor>(r)); break;
    default: xma_voice_stop(PlayerOf<XmaVoice>(r)); break;  // its decoder goes back
  }
}

// The end was reported from inside the render (every player reports its end itself); a reader
// the op does not keep lets go of its stream at once, one that is kept holds it for the next play.
void AfterTick(SourceReader* r) {
  if (!Ended(r)) return;
  r->running = 0;
  if (!r->keep_alive) StopPlayer(r);
}

// The tick's block, `sounded` or not, comes `delay` samples later: its head is what the last tick
// held back, its last samples are held for the next. Non-zero when the block carries sound.
uint32_t DelayBlock(SourceReader* r, float* out, uint32_t sounded) {
  const uint32_t d = r->delay;
  const uint32_t kept = kAudioBlockSamples - d;
  if (!sounded && !r->held_sound) return 0;  // silence held, silence made: nothing moves
  float tail[kAudioBlockSamples];
  for (uint32_t c = 0; c < r->channels; ++c) {
    float* block = out + c * kAudioBlockSamples;
    float* held = Held(r, c);
    if (sounded) {
      std::memcpy(tail, block + kept, d * sizeof(float));
      std::memmove(block + d, block, kept * sizeof(float));
    } else {
      std::fill(block + d, block + kAudioBlockSamples, 0.0f);
    }
    if (r->held_sound) {
      std::memcpy(block, held, d * sizeof(float));
    } else {
      std::fill(block, block + d, 0.0f);
    }
    if (sounded) std::memcpy(held, tail, d * sizeof(float));
  }
  r->held_sound = sounded ? 1 : 0;
  return 1;
}

// The play ended in the last tick: what it held back ends its sound in this one.
uint32_t LetOutHeld(SourceReader* r, float* out) {
  const uint32_t heard = DelayBlock(r, out, 0);
  r->delay = 0;
  r->held_sound = 0;
  return heard;
}

uint32_t Render(OpStateBase* state, float* out, const TickContext* tick) {
  auto* r = reinterpret_cast<SourceReader*>(state);
  if (!r->running) return r->delay ? LetOutHeld(r, out) : 0;
  const bool stereo = r->channels == 2;
  uint32_t sounded = 0;
  switch (r->sample_kind) {
    case kSourceKindPcm: {
      SampleReader* pcm = PlayerOf<SampleReader>(r);
      sounded = stereo ? pcm_reader_render_stereo(pcm, out, tick)
                       : pcm_reader_render_mono(pcm, out, tick);
      break;
    }
    case kSourceKindCursor: {
      SampleCursor* c = PlayerOf<SampleCursor>(r);
      sounded = stereo ? adpcm_block_decode_b(c, out, tick) : adpcm_block_decode_a(c, out, tick);
      break;
    }
    default:
      sounded = xma_voice_render(PlayerOf<XmaVoice>(r), out, VoiceBlock());
      break;
  }
  AfterTick(r);
  return r->delay ? DelayBlock(r, out, sounded) : sounded;
}

// A voice nobody hears: an ADPCM cursor keeps its place without decoding; the other players
// have no such step and render as usual.
uint32_t Skip(OpStateBase* state, float* out, const TickContext* tick) {
  auto* r = reinterpret_cast<SourceReader*>(state);
  if (r->sample_kind != kSourceKindCursor) return Render(state, out, tick);
  // Unheard, what it holds back is unheard too: silence from here on.
  r->held_sound = 0;
  if (!r->running) {
    r->delay = 0;
    return 0;
  }
  SampleCursor* c = PlayerOf<SampleCursor>(r);
  if (r->channels == 2) {
    stereo_adpcm_cursor_skip(c, tick);
  } else {
    mono_adpcm_cursor_skip(c, tick);
  }
  AfterTick(r);
  return 0;
}

// A play that ended still holding samples back lets them out in one more tick.
uint32_t IsActive(const OpStateBase* state) {
  const auto* r = reinterpret_cast<const SourceReader*>(state);
  return r->running || r->delay != 0;
}

// Starts the kind's player; false for a start at the end of the data (it plays nothing).
bool StartPlayer(SourceReader* r) {
  // A stopped reader's rates stood still: a new start plays at the rate asked last from its
  // first tick, not from a glide left over from the previous play.
  switch (r->sample_kind) {
    case kSourceKindPcm: {
      SampleReader* pcm = PlayerOf<SampleReader>(r);
      if (pcm->position >= r->frames && r->frames > 0) return false;  // at the end: nothing
      pcm->rate_from = pcm->rate_to = pcm->rate_next;
      break;
    }
    case kSourceKindCursor: {
      SampleCursor* c = PlayerOf<SampleCursor>(r);
      const uint32_t read_offset = c->read_offset;
      const int32_t position = c->position;
      const float rate = r->resample ? c->rate_next : kUnitCeiling;
      if (!adpcm_cursor_start(c)) return false;
      // The start rewinds: keep the block a seek chose.
      c->read_offset = read_offset;
      c->position = position < 0 ? 0 : position;
      c->rate_from = c->rate_to = c->rate_next = rate;
      break;
    }
    default: {
      XmaVoice* voice = PlayerOf<XmaVoice>(r);
      if (voice->at_end) return false;  // a start at the end plays nothing
      voice->rate_from = voice->rate_to;
      xma_voice_activate(voice);
      break;
    }
  }
  return true;
}

const SourceStateOps kReaderOps{&SetRate, &Render, &IsActive, &Skip};

}  // namespace

uint32_t source_reader_size(uint32_t kind) {
  const uint32_t player = PlayerBytes(kind);
  return player ? kHeadBytes + player + kHeldBytes : 0;
}

bool source_kind_supported(uint32_t kind) { return source_reader_size(kind) != 0; }

bool source_reader_construct(void* block, uint32_t kind, uint32_t channels, uint8_t keep_alive,
                             uint8_t resample, const SampleSource& d) {
  auto* r = static_cast<SourceReader*>(block);
  r->base.kind = 0;  // nothing built until the player takes the data
  if (!source_kind_supported(kind)) return false;
  if (d.channels != channels) {
    audio_error_printf("sample source: a %u-channel sample on a %u-channel reader", d.channels,
                       channels);
    return false;
  }
  const float rate_base = static_cast<float>(d.rate) / static_cast<float>(kSourceNativeRate);
  switch (kind) {
    case kSourceKindPcm: {
      auto* pcm = new (PlayerOf<SampleReader>(r)) SampleReader;
      sample_reader_construct(pcm, channels, d.rate, d.data, d.data_size, d.stream, d.looping);
      pcm->filtered = resample;
      if (channels == 2) {
        sample_reader_reset_pair_smoothing(pcm);
      } else {
        sample_reader_reset_smoothing(pcm);
      }
      break;
    }
    case kSourceKindCursor: {
      auto* c = new (PlayerOf<SampleCursor>(r)) SampleCursor;
      sample_cursor_init(c, channels, d.rate, d.data, d.data_size, d.stream, d.looping,
                         resample != 0);
      c->refused_starts = d.refused_starts;
      if (d.stream != -1) c->end_position = d.frames * channels;
      break;
    }
    default: {
      XmaSampleDesc desc;
      if (!xma_desc_from_source(d, &desc)) return false;
      auto* voice = new (PlayerOf<XmaVoice>(r)) XmaVoice;
      xma_voice_construct(voice, r, resample, desc);
      voice->end_operation = &xma_voice_stop;
      break;
    }
  }
  op_state_base_construct(&r->base, kStateKindSourceReader, 0, channels);
  r->sample_kind = kind;
  r->channels = channels;
  r->keep_alive = keep_alive;
  r->resample = resample;
  r->running = 0;
  r->looping = d.looping ? 1 : 0;
  r->rate_base = rate_base;
  r->frames = d.frames;
  if (kind == kSourceKindPcm) r->frames = sample_reader_frames(PlayerOf<SampleReader>(r));
  r->end_target = {};
  r->delay = 0;
  r->held_sound = 0;
  return true;
}

SourceReader* source_reader_at(uint8_t* state_area, uint32_t offset) {
  auto* r = reinterpret_cast<SourceReader*>(state_area + offset);
  return r->base.kind == kStateKindSourceReader ? r : nullptr;
}

void source_reader_start(SourceReader* r, uint32_t start_offset) {
  if (!StartPlayer(r)) return;
  r->running = 1;
  const uint32_t d = std::min(start_offset, kAudioBlockSamples - 1);
  // An earlier play's held-back samples sound up to the new start; silence fills a later one.
  if (r->held_sound && d > r->delay) {
    for (uint32_t c = 0; c < r->channels; ++c) {
      std::fill(Held(r, c) + r->delay, Held(r, c) + d, 0.0f);
    }
  }
  if (d == 0) r->held_sound = 0;
  r->delay = static_cast<uint16_t>(d);
}

void source_reader_set_rate(SourceReader* r, float rate) {
  if (!r->resample) return;  // a copied sample keeps rate 1
  const float next = player_clamp_rate(r->rate_base * (rate > 0.0f ? rate : kFloorValue));
  if (r->sample_kind == kSourceKindPcm) PlayerOf<SampleReader>(r)->rate_next = next;
  if (r->sample_kind == kSourceKindCursor) PlayerOf<SampleCursor>(r)->rate_next = next;
  if (r->sample_kind == kSourceKindFilter || r->sample_kind == kSourceKindFilterAlt) {
    PlayerOf<XmaVoice>(r)->rate_to = next;  // the voice ramps to it over its ramp period
  }
}

void source_reader_stop(SourceReader* r) {
  StopPlayer(r);
  r->delay = 0;
  r->held_sound = 0;
}

void source_reader_seek(SourceReader* r, uint32_t frame) {
  if (frame >= r->frames) return;
  switch (r->sample_kind) {
    case kSourceKindPcm: {
      SampleReader* pcm = PlayerOf<SampleReader>(r);
      sample_reader_seek(pcm, frame);
      if (r->channels == 2) {
        sample_reader_reset_pair_smoothing(pcm);
      } else {
        sample_reader_reset_smoothing(pcm);
      }
      break;
    }
    case kSourceKindCursor: {
      // ADPCM decodes whole blocks: the seek lands on the block that holds the frame.
      sample_cursor_seek_block(PlayerOf<SampleCursor>(r), frame);
      break;
    }
    default: xma_voice_restart_at(PlayerOf<XmaVoice>(r), frame); break;
  }
}

void source_reader_set_end_target(SourceReader* r, const PlayerOwner& target) {
  // A looping sample never ends: it reports nothing.
  const PlayerOwner owner = r->looping ? PlayerOwner{} : target;
  r->end_target = owner;
  switch (r->sample_kind) {
    case kSourceKindPcm: sample_reader_set_owner(PlayerOf<SampleReader>(r), owner); break;
    case kSourceKindCursor: PlayerOf<SampleCursor>(r)->owner = owner; break;
    default: xma_voice_set_notify(PlayerOf<XmaVoice>(r), owner); break;
  }
}

float source_reader_progress(const SourceReader* r) {
  if (r->frames == 0) return kFloorValue;
  return static_cast<float>(Position(r)) / static_cast<float>(r->frames);
}

uint32_t source_reader_length(const SourceReader* r) { return r->frames; }

void source_reader_destroy(SourceReader* r) {
  if (r->base.kind != kStateKindSourceReader) return;
  source_reader_stop(r);
  switch (r->sample_kind) {
    case kSourceKindPcm: {
      SampleReader* pcm = PlayerOf<SampleReader>(r);
      sample_reader_destroy(pcm);
      pcm->~SampleReader();
      break;
    }
    case kSourceKindCursor: PlayerOf<SampleCursor>(r)->~SampleCursor(); break;
    default: xma_voice_destruct(PlayerOf<XmaVoice>(r)); break;
  }
  op_state_destroy(&r->base);
}

uint32_t pcm_reader_samples(const SampleReader* reader) { return reader->data_size / 2; }

void source_reader_register() { op_state_register_source(kStateKindSourceReader, &kReaderOps); }

}  // namespace title
