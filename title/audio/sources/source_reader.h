// The readers of the sample sources: one block in the instance's state area per voice, built in
// place by the op that owns it. The block is an op state (kind kStateKindSourceReader) so the
// voice's ramp state can play it as its input; behind its head lies the engine's player of the
// sample kind: a `PcmReader` (kind 3, the engine's `SampleReader`), a `SampleCursor` (kind 7,
// ADPCM) or a `SourceFilter` (kinds 8 and 9, compressed entries on an `XmaVoice`).
#pragma once

#include <cstdint>

#include "audio/graph/op_state.h"
#include "audio/graph/pcm_reader.h"
#include "audio/graph/sample_player.h"
#include "audio/sources/resource_table.h"

namespace title {

inline constexpr uint32_t kStateKindSourceReader = 7;

// Sample kinds the sources play.
inline constexpr uint32_t kSourceKindPcm = 3;
inline constexpr uint32_t kSourceKindCursor = 7;
inline constexpr uint32_t kSourceKindFilter = 8;
inline constexpr uint32_t kSourceKindFilterAlt = 9;

struct SourceReader {
  OpStateBase base;
  uint32_t sample_kind;
  uint32_t channels;
  uint8_t keep_alive;  // 0: the reader lets go of its data once it has reported the end
  uint8_t resample;    // 0: a 48 kHz sample at rate 1, copied straight
  uint8_t running;     // between a start and the next stop or end of the data
  uint8_t looping;
  float rate_base;     // the sample's rate in output samples (1 at 48 kHz)
  uint32_t frames;
  PlayerOwner end_target;  // told once the data ends
  // Samples the play's sound comes later than its ticks render it (a start inside a tick): each
  // tick lets out what the last one held back first, then holds back its own last `delay`
  // samples; after the data's end one more tick lets the rest out.
  uint16_t delay;
  uint8_t held_sound;  // the held-back samples are sound (else silence)
  // The kind's player follows the head, then a block per channel of held-back samples.
};

// Bytes of a reader block of the kind (mono and stereo alike); 0 for a kind no source plays.
uint32_t source_reader_size(uint32_t kind);
bool source_kind_supported(uint32_t kind);

// Builds the reader over the sample (`description`, the resource table's resolution of its
// handle). False, with nothing built, when the sample's channels differ from `channels` or its
// player refuses the data (reported).
bool source_reader_construct(void* block, uint32_t kind, uint32_t channels, uint8_t keep_alive,
                             uint8_t resample, const SampleSource& description);
// The reader at an offset of the state area, or null when none was built there.
SourceReader* source_reader_at(uint8_t* state_area, uint32_t offset);

// Starts at the rate asked last, with no glide left over from an earlier play. The sound begins
// `start_offset` samples (0 to 255) into the coming tick: each later sample exactly as a start at
// 0 renders it, that much later, through to its end. What an earlier play still held back
// sounds up to the new start.
void source_reader_start(SourceReader* reader, uint32_t start_offset = 0);
// The playback rate factor (times the sample's own rate); a copied sample keeps rate 1.
void source_reader_set_rate(SourceReader* reader, float rate);
// Stops playback (held-back samples too) and lets go of the stream the reader holds.
void source_reader_stop(SourceReader* reader);
// Moves to a frame; a frame at or past the end is refused (the position stays).
void source_reader_seek(SourceReader* reader, uint32_t frame);
// Where the end of the data is reported (opcode 0: nowhere).
void source_reader_set_end_target(SourceReader* reader, const PlayerOwner& target);
// Position / frames, kFloorValue without frames.
float source_reader_progress(const SourceReader* reader);
uint32_t source_reader_length(const SourceReader* reader);
void source_reader_destroy(SourceReader* reader);

// 16-bit samples of a PCM reader's data (both channels).
uint32_t pcm_reader_samples(const SampleReader* reader);

// Registers the readers as a source kind of the op states (idempotent).
void source_reader_register();

}  // namespace title
