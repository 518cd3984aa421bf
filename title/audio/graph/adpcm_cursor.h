// The ADPCM sample cursors: one sound of 4-bit ADPCM data (adpcm_format.h), in memory or
// streamed, played at a variable rate. Each tick the process operation decodes the blocks the
// rate needs and either copies 256 samples per channel (direct mode) or smooths and resamples
// them to 256 (rate-converting mode). A looping sound wraps to its start with cleared history;
// a non-looping one ends (position -1), tells its owner once and stays silent.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/graph/graph_instance.h"
#include "audio/graph/sample_blocks.h"
#include "audio/graph/sample_player.h"

namespace title {

struct SampleCursor {
  uint32_t kind = 7;
  uint32_t channel_layout = 1;  // 1 mono, 2 stereo
  // The source description.
  uint32_t channels = 1;
  uint32_t length = 0;       // data bytes
  uint32_t sample_rate = 0;  // Hz
  const uint8_t* data = nullptr;
  int32_t stream = -1;
  uint8_t looping = 0;
  uint8_t filtered = 0;
  uint8_t started = 0;
  uint8_t skip = 0;
  uint32_t read_offset = 0;  // byte offset of the next block, from data_start
  float rate_from = 1.0f, rate_to = 1.0f, rate_next = 1.0f;
  PlayerOwner owner;
  float lp_gain = 0.0f, lp_feedback = 0.0f;
  float block[2][64] = {};
  int32_t position = 0;  // samples decoded (both channels); -1 once ended
  uint32_t block_read = 64;
  uint32_t end_position = 0;
  uint32_t data_start = 0;
  uint32_t block_count = 64;
  float history[4] = {};  // per channel: latest, before
  uint8_t header_read = 0;
  // A seek asked the stream to start over at a block (past the header): the next start keeps
  // that, and the first block fetched after it ends the seek.
  uint8_t stream_sought = 0;
  SmoothState smooth = {};
  SmoothPairState smooth_pair = {};
  // Where the data's set counts the starts refused for an unusable header; null: each is said.
  std::atomic<uint32_t>* refused_starts = nullptr;
};

// Started cursors (statistics; read by tests).
extern std::atomic<int32_t> active_sample_cursors;

// Constructs the cursor over an entry's data (layout 1 or 2 from the channel count).
void sample_cursor_init(SampleCursor* cursor, uint32_t channels, uint32_t sample_rate,
                        const uint8_t* data, uint32_t length, int32_t stream, bool looping,
                        bool filtered);
// Reads the data header and starts playback from the cursor's read offset; false (nothing
// started) when the header is unusable: data shorter than it, a data start past the data, or a
// looping sound of length 0, which would never finish a call. The refusal is counted for the
// data's set when the cursor has one (the set says it), else said here. A streamed cursor reads its header with its
// first fetch; a start after it has read from the stream asks for the stream to start over.
bool adpcm_cursor_start(SampleCursor* cursor);
void adpcm_cursor_stop(SampleCursor* cursor);
void sample_cursor_rewind(SampleCursor* cursor);
// Moves to the block that holds `frame` (ADPCM decodes whole blocks): in memory at once; a
// streamed cursor asks its stream to start over at that block's bytes, past the header, and
// plays on from there once the stream has them.
void sample_cursor_seek_block(SampleCursor* cursor, uint32_t frame);
void sample_cursor_set_pitch(SampleCursor* cursor, double pitch);

// One tick into destination (256 floats, or 512 for stereo: channel 0 then 1). 1 while the sound
// plays, 0 in the call in which it ends and every call after it.
uint8_t adpcm_block_decode_a(SampleCursor* cursor, float* destination, const TickContext* tick);
uint8_t adpcm_block_decode_b(SampleCursor* cursor, float* destination, const TickContext* tick);

// The rate of this tick: from + (to - from) x the frame position step, fused.
float cursor_tick_rate(const SampleCursor* cursor, const TickContext* tick);
// The end of the data: the owner is told, and a cursor that does not loop stops.
void cursor_end_of_data(SampleCursor* cursor);
// The smoothing coefficients for a rate, on the first tick of a frame or while the rate glides.
void cursor_rate_filter_update(SampleCursor* cursor, float rate, const TickContext* tick);

// The cursor's data: the whole data of an in-memory cursor (adding count to *counter when it is
// not null), or the next `count` bytes of its stream, handed out whole or as silence while the
// stream is starved. A stream is prepared and restarted on the spot when it must be. The first
// fetch of a stream reads the data header in front of the bytes: `end_position` comes from it
// when it is 0, and the cursor's block bookkeeping starts over. Null (the caller plays silence)
// while the stream's reset is pending or when no streamer is there.
const uint8_t* sample_cursor_fetch(SampleCursor* cursor, uint32_t count, uint32_t* counter);

// One tick of a voice whose output is not needed: moves the cursor through as many frames as
// the decoder would, keeping block boundaries, the end of the data (the owner is told once) and
// loops, and consuming a streamed cursor's blocks, but decodes nothing and leaves the history,
// the smoothing state and the rate segment alone. Mono counts the tick's frames rounded, stereo
// truncated.
void mono_adpcm_cursor_skip(SampleCursor* cursor, const TickContext* tick);
void stereo_adpcm_cursor_skip(SampleCursor* cursor, const TickContext* tick);

}  // namespace title
