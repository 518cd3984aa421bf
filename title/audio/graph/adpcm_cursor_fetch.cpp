// The cursors' data fetch and their block skipping: what a cursor does besides decoding.
#include <algorithm>
#include <cmath>

#include "audio/base/adpcm_format.h"
#include "audio/base/audio_diag.h"
#include "audio/graph/adpcm_cursor.h"

namespace title {

const uint8_t* sample_cursor_fetch(SampleCursor* cursor, uint32_t count, uint32_t* counter) {
  if (cursor->stream == -1) {
    if (counter) *counter += count;
    return cursor->data;
  }
  SampleStreamAccess* streams = sample_stream_access();
  // A stream being reset has no data to give: its buffers are about to go.
  if (!streams || streams->stream_reset_pending(cursor->stream)) return nullptr;
  const bool first = cursor->header_read == 0;
  const uint32_t bytes = first ? kAdpcmHeaderBytes + count : count;
  const uint8_t* buffer = streams->stream_fetch_whole(cursor->stream, bytes);
  if (!buffer) return nullptr;
  if (!first && streams->stream_has_data(cursor->stream)) cursor->stream_sought = 0;
  if (first && streams->stream_has_data(cursor->stream)) {
    cursor->header_read = 1;
    if (cursor->end_position == 0) cursor->end_position = load_le32(buffer + 4);
    std::fill(std::begin(cursor->history), std::end(cursor->history), 0.0f);
    cursor->read_offset = 0;
    cursor->skip = 0;
    cursor->position = 0;
    cursor->block_read = 64;
    cursor->block_count = 64;
  }
  // A streamed sound's blocks follow its 8-byte header directly.
  cursor->data_start = kAdpcmHeaderBytes;
  return first ? buffer + kAdpcmHeaderBytes : buffer;
}

namespace {

// Frames the tick moves: what the decoder would take. Direct mode copies one block's worth at
// rate 1; the rate-converting mode takes tick length x rate, which the mono skip rounds (as the
// decoders do) and the stereo skip truncates. Within the decoder's scratch either way.
uint32_t SkipFrames(const SampleCursor* c, float rate, bool rounded) {
  if (!c->filtered) return kResampleFrames;
  const float n = rounded ? std::fma(kPlayerBlockLength, rate, kPlayerHalf)
                          : kPlayerBlockLength * rate;
  if (!(n > 0.0f)) return 0;  // NaN and negative rates move nothing
  if (n >= static_cast<float>(kCursorScratchSamples)) return kCursorScratchSamples;
  return static_cast<uint32_t>(n);
}

// The shared body of both skips; stereo moves block pairs.
void Skip(SampleCursor* c, const TickContext* tick, bool stereo) {
  const float rate = cursor_tick_rate(c, tick);
  cursor_rate_filter_update(c, rate, tick);
  if (c->position < 0 || !c->started) return;
  const uint32_t n = SkipFrames(c, rate, !stereo);
  const uint32_t channels = stereo ? 2 : 1;
  const uint32_t pair_bytes = kAdpcmBlockBytes * channels;
  const int32_t per_block = static_cast<int32_t>(kAdpcmBlockSamples * channels);
  SampleStreamAccess* streams = c->stream != -1 ? sample_stream_access() : nullptr;
  uint32_t k = c->data_start + c->read_offset;
  uint32_t done = 0;
  bool last = false;
  while (n != 0) {
    if (c->block_read == c->block_count) {
      if (c->stream != -1) {
        // The stream's block goes unread, so the decoder finds the next one where it belongs; a
        // starved stream holds the cursor where it is, as it holds a decoding one.
        if (!streams || !sample_cursor_fetch(c, pair_bytes, nullptr) ||
            !streams->stream_has_data(c->stream)) {
          break;
        }
      }
      c->position += per_block;
      c->block_read = 0;
      c->block_count = 64;
      k += pair_bytes;
    }
    uint32_t avail;
    bool wrapped = false;
    if (c->position >= static_cast<int32_t>(c->end_position)) {
      // Stereo positions count two samples a frame: the overrun halves, rounding down.
      const int32_t over_samples = c->position - static_cast<int32_t>(c->end_position);
      const uint32_t over = static_cast<uint32_t>(stereo ? over_samples >> 1 : over_samples);
      // An overrun past the whole block leaves it empty rather than wrapping the count.
      c->block_count = over >= c->block_count ? 0 : c->block_count - over;
      if (c->block_read > c->block_count) c->block_read = c->block_count;
      avail = c->block_count - c->block_read;
      if (c->stream == -1) k = c->data_start;
      if (c->looping) {
        c->position = 0;
        wrapped = true;
      } else {
        // Both skips tell the owner, once: after position -1 no tick reaches the end again.
        cursor_end_of_data(c);
        c->position = -1;
        last = true;
      }
    } else {
      avail = c->block_count - c->block_read;
    }
    const uint32_t take = std::min(avail, n - done);
    c->block_read += take;
    done += take;
    if (last || done >= n) break;
    if (wrapped && avail == 0) break;  // an empty loop never ends a tick
  }
  c->read_offset = k - c->data_start;
}

}  // namespace

void mono_adpcm_cursor_skip(SampleCursor* cursor, const TickContext* tick) {
  Skip(cursor, tick, false);
}

void stereo_adpcm_cursor_skip(SampleCursor* cursor, const TickContext* tick) {
  Skip(cursor, tick, true);
}

}  // namespace title
