#include "audio/graph/adpcm_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/base/adpcm_format.h"
#include "audio/base/audio_diag.h"

namespace title {

std::atomic<int32_t> active_sample_cursors{0};

namespace {

// The scratch of the rate-converting mode: the guard slot and the source samples.
struct Scratch {
  float samples[kCursorScratchSamples + 1];
};

void AdvanceRates(SampleCursor* c, const TickContext* tick) {
  player_advance_rates(&c->rate_from, &c->rate_to, c->rate_next, tick->tick_index,
                       tick->ticks_per_control_frame);
}

// Whether a whole block (or pair) lies inside in-memory data.
bool BlockInside(const SampleCursor* c, uint32_t offset, uint32_t bytes) {
  return c->stream != -1 || (uint64_t{offset} + bytes <= c->length);
}

// The frames a call produces: trunc(L x rate + A), within the scratch (filtered) or one block
// (direct).
uint32_t CallCount(const SampleCursor* c, float rate) {
  if (!c->filtered) return kResampleFrames;
  return player_fetch_count(rate, kCursorScratchSamples);
}

// A refused start is counted for the data's set, whose owner says it off the audio thread: a set
// cut short on disk refuses every sound of it, and a line each flooded the log. False when there
// is no set to count it: the caller says it.
bool CountRefusal(SampleCursor* c) {
  if (!c->refused_starts) return false;
  c->refused_starts->fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

float cursor_tick_rate(const SampleCursor* cursor, const TickContext* tick) {
  return std::fma(cursor->rate_to - cursor->rate_from, tick->frame_position_step,
                  cursor->rate_from);
}

void cursor_end_of_data(SampleCursor* cursor) {
  source_op_notify(cursor->owner);
  if (!cursor->looping) adpcm_cursor_stop(cursor);
}

void sample_cursor_init(SampleCursor* cursor, uint32_t channels, uint32_t sample_rate,
                        const uint8_t* data, uint32_t length, int32_t stream, bool looping,
                        bool filtered) {
  *cursor = SampleCursor{};
  cursor->channel_layout = channels == 2 ? 2 : 1;
  cursor->channels = channels;
  cursor->sample_rate = sample_rate;
  cursor->data = data;
  cursor->length = length;
  cursor->stream = stream;
  cursor->looping = looping ? 1 : 0;
  cursor->filtered = filtered ? 1 : 0;
}

bool adpcm_cursor_start(SampleCursor* cursor) {
  if (cursor->stream == -1) {
    if (!cursor->data || cursor->length < kAdpcmHeaderBytes) {
      if (!CountRefusal(cursor)) audio_error_printf("ADPCM cursor: data shorter than their header");
      return false;
    }
    const uint32_t start = load_le32(cursor->data);
    const uint32_t end = load_le32(cursor->data + 4);
    if (start < kAdpcmHeaderBytes || start > cursor->length) {
      if (!CountRefusal(cursor)) {
        audio_error_printf("ADPCM cursor: data start %u past the %u bytes of data", start,
                           cursor->length);
      }
      return false;
    }
    if (end == 0 && cursor->looping) {
      if (!CountRefusal(cursor)) audio_error_printf("ADPCM cursor: a looping sound of length 0");
      return false;
    }
    cursor->data_start = start;
    cursor->end_position = end;
  } else {
    // The stream's first bytes are the header. A cursor that has read from its stream already
    // is somewhere inside the data: the stream starts over, and the fetch waits for the reset.
    // After a seek the stream starts over at the chosen block instead, with no header to read.
    if (cursor->stream_sought) {
      cursor->stream_sought = 0;
    } else {
      if (cursor->header_read) {
        if (SampleStreamAccess* streams = sample_stream_access()) {
          streams->stream_request_reset(cursor->stream);
        }
      }
      cursor->header_read = 0;
    }
  }
  cursor->smooth = SmoothState{};
  cursor->smooth_pair = SmoothPairState{};
  if (!cursor->started) active_sample_cursors.fetch_add(1, std::memory_order_relaxed);
  cursor->started = 1;
  cursor->skip = 0;
  player_smoothing_coefficients(kPlayerHalf / kSmoothingInitialBandwidth, &cursor->lp_gain,
                                &cursor->lp_feedback);
  const float r = player_clamp_rate(static_cast<float>(cursor->sample_rate) * kPlayerRateScale);
  cursor->rate_from = cursor->rate_to = cursor->rate_next = r;
  cursor->position = 0;
  cursor->block_read = 64;
  cursor->block_count = 64;
  return true;
}

void adpcm_cursor_stop(SampleCursor* cursor) {
  if (cursor->stream != -1) {
    if (SampleStreamAccess* streams = sample_stream_access()) {
      streams->stream_request_reset(cursor->stream);
    }
  }
  if (cursor->started) active_sample_cursors.fetch_sub(1, std::memory_order_relaxed);
  cursor->started = 0;
  cursor->stream_sought = 0;  // the stop's reset starts the stream over from its header
}

void sample_cursor_rewind(SampleCursor* cursor) {
  cursor->skip = 0;
  cursor->read_offset = 0;
  cursor->rate_from = cursor->rate_to;
  cursor->position = 0;
  cursor->block_read = 64;
  cursor->block_count = 64;
  std::fill(std::begin(cursor->history), std::end(cursor->history), 0.0f);
}

void sample_cursor_seek_block(SampleCursor* cursor, uint32_t frame) {
  sample_cursor_rewind(cursor);
  const uint32_t channels = cursor->channels == 2 ? 2 : 1;
  const uint32_t block = frame / kAdpcmBlockSamples;
  cursor->position = static_cast<int32_t>(block * kAdpcmBlockSamples * channels);
  if (cursor->stream == -1) {
    cursor->read_offset = block * kAdpcmBlockBytes * channels;
    return;
  }
  SampleStreamAccess* streams = sample_stream_access();
  if (!streams) return;
  streams->stream_request_seek(cursor->stream, kAdpcmHeaderBytes + block * kAdpcmBlockBytes * channels);
  // The stream now begins at the block: its header is not read again.
  cursor->header_read = 1;
  cursor->data_start = kAdpcmHeaderBytes;
  cursor->stream_sought = 1;
}

void sample_cursor_set_pitch(SampleCursor* cursor, double pitch) {
  cursor->rate_next = player_rate_for_pitch(cursor->sample_rate, pitch);
}

void cursor_rate_filter_update(SampleCursor* cursor, float rate, const TickContext* tick) {
  if (!cursor->filtered) return;
  if (cursor->rate_to == cursor->rate_from && tick->tick_index != 0) return;
  player_smoothing_coefficients(rate, &cursor->lp_gain, &cursor->lp_feedback);
}

namespace {

// The shared body of both process operations; stereo decodes block pairs into two targets.
uint8_t Process(SampleCursor* c, float* destination, const TickContext* tick, bool stereo) {
  const uint32_t channels = stereo ? 2 : 1;
  const float rate = cursor_tick_rate(c, tick);
  cursor_rate_filter_update(c, rate, tick);
  if (c->position < 0 || !c->started) return 0;
  const uint32_t n = CallCount(c, rate);
  Scratch scratch[2];
  float* targets[2] = {destination, destination + kResampleFrames};
  if (c->filtered) {
    scratch[0].samples[0] = stereo ? c->smooth_pair.guard_a : c->smooth.guard;
    scratch[1].samples[0] = c->smooth_pair.guard_b;
    targets[0] = scratch[0].samples + 1;
    targets[1] = scratch[1].samples + 1;
  }
  const uint8_t* data = c->stream == -1 ? sample_cursor_fetch(c, n, nullptr) : nullptr;
  SampleStreamAccess* streams = c->stream != -1 ? sample_stream_access() : nullptr;
  if (c->stream != -1 && !streams) {
    std::memset(destination, 0, sizeof(float) * kResampleFrames * channels);
    return 1;
  }
  const uint32_t pair_bytes = kAdpcmBlockBytes * channels;
  const int32_t per_block = static_cast<int32_t>(kAdpcmBlockSamples * channels);
  uint32_t offset = c->data_start + c->read_offset;
  uint32_t produced = 0;
  bool ended = false;
  bool starved = false;
  while (n != 0) {
    if (c->block_read == c->block_count) {
      if (streams) {
        // Streamed blocks arrive one at a time; a starved stream stops the call here, with the
        // block bookkeeping as it was.
        const uint8_t* block = sample_cursor_fetch(c, pair_bytes, nullptr);
        if (!block || !streams->stream_has_data(c->stream)) {
          starved = true;
          break;
        }
        for (uint32_t ch = 0; ch < channels; ++ch) {
          adpcm_decode_block(block + ch * kAdpcmBlockBytes, c->history + 2 * ch, c->block[ch]);
        }
        c->block_read = 0;
        c->position += per_block;
        c->block_count = 64;
      } else if (!BlockInside(c, offset, pair_bytes)) {
        // Data that stop before their stated length end here (refused at load; kept safe).
        c->end_position = static_cast<uint32_t>(c->position);
        c->block_read = 0;
        c->block_count = 0;
      } else {
        for (uint32_t ch = 0; ch < channels; ++ch) {
          adpcm_decode_block(data + offset + ch * kAdpcmBlockBytes, c->history + 2 * ch,
                             c->block[ch]);
        }
        offset += pair_bytes;
        c->block_read = 0;
        c->position += per_block;
        c->block_count = 64;
      }
    }
    if (c->position >= static_cast<int32_t>(c->end_position)) {
      const uint32_t over = static_cast<uint32_t>(c->position - static_cast<int32_t>(c->end_position));
      const uint32_t trim = stereo ? over / 2 : over;
      c->block_count = trim >= c->block_count ? 0 : c->block_count - trim;
      if (c->block_read > c->block_count) c->block_read = c->block_count;
      if (!streams) offset = c->data_start;
      std::fill(std::begin(c->history), std::end(c->history), 0.0f);
      if (c->looping) {
        c->position = 0;
      } else {
        ended = true;
        c->position = -1;
      }
    }
    const uint32_t take = std::min(c->block_count - c->block_read, n - produced);
    for (uint32_t ch = 0; ch < channels; ++ch) {
      std::memcpy(targets[ch] + produced, c->block[ch] + c->block_read, take * sizeof(float));
    }
    c->block_read += take;
    produced += take;
    if (ended || produced >= n) break;
    if (take == 0 && c->block_read == c->block_count && c->position == 0 && c->looping &&
        c->end_position == 0) {
      break;  // refused at start; never spin on an empty loop
    }
  }
  if (starved && produced == 0) {
    // Nothing buffered yet: a silent call that moves nothing.
    std::memset(destination, 0, sizeof(float) * kResampleFrames * channels);
    return 1;
  }
  for (uint32_t ch = 0; ch < channels; ++ch) {
    std::fill(targets[ch] + produced, targets[ch] + n, 0.0f);
  }
  c->read_offset = offset - c->data_start;
  if (ended) cursor_end_of_data(c);
  if (c->filtered) {
    if (stereo) {
      sample_block_smooth_pair(n, &c->smooth_pair, scratch[0].samples, scratch[1].samples,
                               c->lp_gain, c->lp_feedback);
      sample_block_resample_pair(n, scratch[0].samples, scratch[1].samples, destination,
                                 destination + kResampleFrames, rate);
    } else {
      sample_block_smooth(n, &c->smooth, scratch[0].samples, c->lp_gain, c->lp_feedback);
      sample_block_resample(n, scratch[0].samples, destination, rate);
    }
  }
  AdvanceRates(c, tick);
  return ended ? 0 : 1;
}

}  // namespace

uint8_t adpcm_block_decode_a(SampleCursor* cursor, float* destination, const TickContext* tick) {
  return Process(cursor, destination, tick, false);
}

uint8_t adpcm_block_decode_b(SampleCursor* cursor, float* destination, const TickContext* tick) {
  return Process(cursor, destination, tick, true);
}

}  // namespace title
