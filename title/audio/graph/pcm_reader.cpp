/*
 * Plays 16-bit sample data, from memory or a stream, as mono or stereo float blocks at a varying
 * rate. Each tick works out the rate, refreshes the smoothing coefficients, fetches and converts
 * source frames, smooths and resamples them if the reader is filtered, then advances `position`,
 * handles the end and moves the rates on. The sample calls follow the same course without writing
 * audio, so that position and guard samples keep pace. Construct and destroy must be paired,
 * because both adjust a counter shared by all readers.
 */
#include "audio/graph/pcm_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace title {

// The first counts readers constructed and not yet destroyed, the second those whose `started`
// flag is set; the flag is tested before each change so that repeated starts or stops count once.
std::atomic<int32_t> live_sample_readers{0};
std::atomic<int32_t> started_sample_readers{0};

namespace {

// The default ratio whose coefficients a started reader begins with.
constexpr float kDefaultRatio = 1.0f;

// Linear ramp across the control frame: from 1.0 to 1.5 at frame position 0.25 the rate is 1.125.
float RateOfTick(const SampleReader* r, const TickContext* tick) {
  return std::fma(r->rate_to - r->rate_from, tick->frame_position, r->rate_from);
}

// Render skips this when data is not ready, so the rate ramp waits along with the position.
void Epilogue(SampleReader* r, const TickContext* tick) {
  player_advance_rates(&r->rate_from, &r->rate_to, r->rate_next, tick->tick_index,
                       tick->ticks_per_control_frame);
}

// count frames of in-memory data from frame `first` into left (and right), wrapping to the
// start as often as a looping sound needs and filling zeros past the end of one that does not.
void ConvertRun(const SampleReader* r, uint32_t first, uint32_t count, float* left, float* right) {
  // A loop may be shorter than the run. With 100 frames, `first` 90 and `count` 256, the pieces
  // are 10, 100, 100 and 46 frames.
  const uint32_t frames = sample_reader_frames(r);
  const uint32_t frame_bytes = 2 * r->channels;
  uint32_t done = 0;
  uint32_t at = first;
  while (done < count) {
    if (at >= frames) {
      if (!r->looping || frames == 0) break;
      at %= frames;
    }
    const uint32_t n = std::min(count - done, frames - at);
    const uint8_t* src = r->data + size_t{at} * frame_bytes;
    // The converter follows the reader's channel count, not the `right` argument, so a two-channel
    // reader must be given a right buffer.
    if (r->channels == 2) {
      pcm_convert_dispatch_d(n, src, left + done, right + done);
    } else {
      pcm_convert_dispatch_c(n, src, left + done);
    }
    done += n;
    at += n;
  }
  std::fill(left + done, left + count, 0.0f);
  if (right) std::fill(right + done, right + count, 0.0f);
}

// count frames of streamed data (already contiguous) into left (and right).
void ConvertStreamed(const SampleReader* r, const uint8_t* src, uint32_t count, float* left,
                     float* right) {
  if (r->channels == 2) {
    pcm_convert_dispatch_d(count, src, left, right);
  } else {
    pcm_convert_dispatch_c(count, src, left);
  }
}

// Call it after `position` has advanced. A stream may drain before the position reaches the frame
// count, and that is treated as the end as well.
void EndCheck(SampleReader* r, uint32_t frames) {
  if (r->position >= frames) {
    sample_reader_end_of_data(r, frames);
  } else if (r->stream != -1) {
    SampleStreamAccess* streams = sample_stream_access();
    if (streams && streams->stream_is_drained(r->stream)) sample_reader_end_of_data(r, frames);
  }
}

// A stream needs both a pointer from the fetch and its has-data answer; for data in memory only
// the pointer matters.
bool Ready(const SampleReader* r, const uint8_t* data) {
  return data != nullptr && sample_reader_is_ready(r);
}

// The shared body of both block renders.
uint8_t Render(SampleReader* r, float* out, const TickContext* tick, bool stereo) {
  // Returns 0 only if the position was already at the end on entry. Waiting for data gives a
  // silent block and 1, and so does the tick that reaches the end, with its last frames in the
  // block.
  float* left = out;
  float* right = stereo ? out + kResampleFrames : nullptr;
  std::fill(left, left + kResampleFrames, 0.0f);
  if (right) std::fill(right, right + kResampleFrames, 0.0f);
  const float rate = RateOfTick(r, tick);
  const uint32_t frames = sample_reader_frames(r);
  sample_reader_update_smoothing(r, rate, tick);
  if (r->position >= frames) {
    Epilogue(r, tick);
    return 0;
  }
  const bool streamed = r->stream != -1;
  // An unfiltered reader takes one source frame per output frame, whatever the rate.
  if (!r->filtered) {
    // Must start at 0, because the fetch adds to the counter instead of setting it.
    uint32_t got = 0;
    const uint8_t* data = sample_reader_fetch(r, kResampleFrames, &got);
    if (!Ready(r, data)) return 1;
    if (stereo) {
      if (streamed) {
        ConvertStreamed(r, data, kResampleFrames, left, right);
      } else {
        ConvertRun(r, r->position, kResampleFrames, left, right);
      }
    } else {
      // Mono runs one sample behind: out[0] is the previous tick's last sample.
      float run[kResampleFrames];
      if (streamed) {
        ConvertStreamed(r, data, kResampleFrames, run, nullptr);
      } else {
        ConvertRun(r, r->position, kResampleFrames, run, nullptr);
      }
      left[0] = r->smooth.guard;
      std::memcpy(left + 1, run, (kResampleFrames - 1) * sizeof(float));
      r->smooth.guard = run[kResampleFrames - 1];
    }
    // This may overshoot the end, and EndCheck corrects it: 900 + 256 in a sound of 1000 frames
    // becomes 156 when looping, otherwise 1000 and the reader stops.
    r->position += got;
    EndCheck(r, frames);
    Epilogue(r, tick);
    return 1;
  }
  // The work buffers below are sized by the same kPlayerMaxFetch, so the two must change together.
  const uint32_t count = player_fetch_count(rate, kPlayerMaxFetch);
  uint32_t got = 0;
  const uint8_t* data = sample_reader_fetch(r, count, &got);
  if (!Ready(r, data)) return 1;
  // One work buffer per channel: the guard sample, count frames, and the resampler's last
  // point (index(255) + 1 never passes count).
  float work[2][kPlayerMaxFetch + 2];
  // Slot 0 carries the sample kept from the previous tick and the new frames start at slot 1,
  // which lets interpolation run across the tick boundary.
  work[0][0] = stereo ? r->smooth_pair.guard_a : r->smooth.guard;
  work[1][0] = r->smooth_pair.guard_b;
  float* right_work = stereo ? work[1] + 1 : nullptr;
  if (streamed) {
    ConvertStreamed(r, data, count, work[0] + 1, right_work);
  } else {
    ConvertRun(r, r->position, count, work[0] + 1, right_work);
  }
  if (stereo) {
    // Smoothing works on source-rate samples in the work buffers, so it has to come before the
    // resampler reads them.
    sample_block_smooth_pair(count, &r->smooth_pair, work[0], work[1], r->lp_gain,
                             r->lp_feedback);
    sample_block_resample_pair(count, work[0], work[1], left, right, rate);
  } else {
    sample_block_smooth(count, &r->smooth, work[0], r->lp_gain, r->lp_feedback);
    sample_block_resample(count, work[0], left, rate);
  }
  r->position += got;
  EndCheck(r, frames);
  Epilogue(r, tick);
  return 1;
}

// Moves a reader on by one tick without output, leaving the last consumed sample in the guard so
// that a later render continues from it. Without data the position stays put, but the rates still
// advance.
void SampleControl(SampleReader* r, const TickContext* tick, bool stereo) {
  const float rate = RateOfTick(r, tick);
  const uint32_t frames = sample_reader_frames(r);
  sample_reader_update_smoothing(r, rate, tick);
  if (r->position < frames) {
    const uint32_t count = player_fetch_count(rate, kPlayerMaxFetch);
    uint32_t got = 0;
    const uint8_t* data = sample_reader_fetch(r, count, &got);
    if (data && got > 0) {
      r->position += got;
      EndCheck(r, frames);
      float held[2] = {0.0f, 0.0f};
      if (r->stream != -1) {
        // `got > 0` implies `count` is at least 1, so the subtraction cannot wrap.
        const uint8_t* last = data + size_t{count - 1} * 2 * r->channels;
        ConvertStreamed(r, last, 1, &held[0], stereo ? &held[1] : nullptr);
      } else if (frames > 0) {
        // EndCheck may already have moved the position. At 0 after a wrap, the last consumed frame
        // of a 1000-frame loop is 999; at 156 it is 155; stopped at 1000 it is 999 again.
        const uint32_t before = r->position == 0 ? frames - 1 : std::min(r->position, frames) - 1;
        ConvertRun(r, before, 1, &held[0], stereo ? &held[1] : nullptr);
      }
      if (stereo) {
        r->smooth_pair.guard_a = held[0];
        r->smooth_pair.guard_b = held[1];
      } else {
        r->smooth.guard = held[0];
      }
    }
  }
  Epilogue(r, tick);
}

}  // namespace

// `stream` of -1 selects the data in memory, whose pointer is kept and not copied, so it must
// outlive the reader.
void sample_reader_construct(SampleReader* reader, uint32_t channels, uint32_t sample_rate,
                             const uint8_t* data, uint32_t data_size, int32_t stream,
                             bool looping) {
  *reader = SampleReader{};
  reader->channels = channels;
  reader->sample_rate = sample_rate;
  reader->data = data;
  reader->data_size = data_size;
  reader->stream = stream;
  reader->looping = looping ? 1 : 0;
  const float r = player_clamp_rate(static_cast<float>(sample_rate) * kPlayerRateScale);
  // All three rates start equal, so the first tick has no ramp.
  reader->rate_from = reader->rate_to = reader->rate_next = r;
  live_sample_readers.fetch_add(1, std::memory_order_relaxed);
}

void sample_reader_destroy(SampleReader* reader) {
  // Stopping first takes a reader that is still started out of the started count.
  sample_reader_stop(reader);
  live_sample_readers.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t sample_reader_frames(const SampleReader* reader) {
  // A frame is two bytes per channel and an incomplete last one is dropped: 1001 stereo bytes give
  // 250 frames. Zero channels gives 0 instead of a division by zero.
  return reader->channels == 0 ? 0 : reader->data_size / (2 * reader->channels);
}

// For data in memory this returns the start of the sound, not the current position; ConvertRun
// applies the offset. For a stream it returns the fetched bytes themselves. The counter may be
// null and is left unchanged when a stream fetch fails.
const uint8_t* sample_reader_fetch(SampleReader* reader, uint32_t frames, uint32_t* counter) {
  if (reader->stream == -1) {
    if (counter) *counter += frames;
    return reader->data;
  }
  SampleStreamAccess* streams = sample_stream_access();
  if (!streams) return nullptr;
  const uint8_t* p = streams->stream_fetch(reader->stream, frames * 2 * reader->channels);
  if (p && counter) *counter += frames;
  return p;
}

// Besides loading the coefficients, this is what marks a reader as started.
void sample_reader_init_coefficients(SampleReader* reader) {
  player_smoothing_coefficients(kDefaultRatio, &reader->lp_gain, &reader->lp_feedback);
  if (!reader->started) {
    reader->started = 1;
    started_sample_readers.fetch_add(1, std::memory_order_relaxed);
  }
}

void sample_reader_reset_smoothing(SampleReader* reader) {
  reader->smooth = SmoothState{};
  sample_reader_init_coefficients(reader);
}

void sample_reader_reset_pair_smoothing(SampleReader* reader) {
  reader->smooth_pair = SmoothPairState{};
  sample_reader_init_coefficients(reader);
}

// May be called repeatedly, as when a sound ends and is then destroyed: each call asks the stream
// for a reset, but the count drops only once.
void sample_reader_stop(SampleReader* reader) {
  if (reader->stream != -1) {
    if (SampleStreamAccess* streams = sample_stream_access()) {
      streams->stream_request_reset(reader->stream);
    }
  }
  if (reader->started) {
    reader->started = 0;
    started_sample_readers.fetch_sub(1, std::memory_order_relaxed);
  }
}

bool sample_reader_is_ready(const SampleReader* reader) {
  if (reader->stream == -1) return true;
  SampleStreamAccess* streams = sample_stream_access();
  return streams && streams->stream_has_data(reader->stream);
}

// With no stream service a streamed reader reports its end here, while sample_reader_is_ready
// reports it as not ready.
bool sample_reader_at_end(const SampleReader* reader) {
  if (reader->stream != -1) {
    SampleStreamAccess* streams = sample_stream_access();
    return !streams || streams->stream_is_drained(reader->stream);
  }
  return reader->position >= sample_reader_frames(reader);
}

float sample_reader_progress(const SampleReader* reader) {
  const uint32_t frames = sample_reader_frames(reader);
  if (frames == 0) return 0.0f;
  return static_cast<float>(reader->position) / static_cast<float>(frames);
}

void sample_reader_seek(SampleReader* reader, uint32_t frame) {
  // A frame past the end is ignored, whereas sample_reader_restart_at clamps it to the last frame.
  if (frame < sample_reader_frames(reader)) reader->position = frame;
}

void sample_reader_restart_at(SampleReader* reader, uint32_t frame) {
  const uint32_t frames = sample_reader_frames(reader);
  reader->position = frames == 0 ? 0 : std::min(frame, frames - 1);
  // Cancels a ramp in progress, so the restarted sound begins at the rate the ramp was heading
  // for.
  reader->rate_from = reader->rate_to;
  if (reader->channels == 2) {
    sample_reader_reset_pair_smoothing(reader);
  } else {
    sample_reader_reset_smoothing(reader);
  }
}

void sample_reader_set_pitch(SampleReader* reader, float pitch) {
  // Only the pending rate changes; it is handed to player_advance_rates at the end of a tick,
  // which avoids a jump inside the current ramp.
  reader->rate_next = player_rate_for_pitch(reader->sample_rate, pitch);
}

void sample_reader_set_owner(SampleReader* reader, const PlayerOwner& owner) {
  reader->owner = owner;
}

void sample_reader_end_of_data(SampleReader* reader, uint32_t frames) {
  // The owner is told before the position changes, and on each looping pass through here as well
  // as at a final end. Several wraps within one block give a single notice.
  source_op_notify(reader->owner);
  if (reader->looping && frames > 0) {
    reader->position %= frames;  // a loop shorter than a block wraps more than once
  } else {
    reader->position = frames;
    sample_reader_stop(reader);
  }
}

void sample_reader_update_smoothing(SampleReader* reader, float rate, const TickContext* tick) {
  if (!reader->filtered) return;
  // A steady rate keeps its coefficients, except that tick 0 recomputes them; until then a
  // restarted reader holds those of the default ratio.
  if (reader->rate_to == reader->rate_from && tick->tick_index != 0) return;
  player_smoothing_coefficients(rate, &reader->lp_gain, &reader->lp_feedback);
}

uint8_t pcm_reader_render_mono(SampleReader* reader, float* out, const TickContext* tick) {
  return Render(reader, out, tick, false);
}

// `out` must hold two planes of kResampleFrames, left and then right.
uint8_t pcm_reader_render_stereo(SampleReader* reader, float* out, const TickContext* tick) {
  return Render(reader, out, tick, true);
}

void pcm_reader_sample_mono(SampleReader* reader, const TickContext* tick) {
  SampleControl(reader, tick, false);
}

void pcm_reader_sample_stereo(SampleReader* reader, const TickContext* tick) {
  SampleControl(reader, tick, true);
}

}  // namespace title
