// The PCM sample readers: 16-bit big-endian PCM (mono, or stereo interleaved), in memory or
// streamed, played at a variable rate. A block render either copies 256 frames straight (rate 1,
// unfiltered) or converts the frames the rate needs into a work buffer behind the previous
// tick's guard sample, smooths it and resamples it to 256. The rate glides across each control
// frame from `rate_from` to `rate_to`; `rate_next` takes over at the frame's end.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/graph/graph_instance.h"
#include "audio/graph/sample_blocks.h"
#include "audio/graph/sample_player.h"

namespace title {

struct SampleReader {
  uint32_t channels = 1;
  uint32_t data_size = 0;    // bytes: data_size / (2 x channels) frames
  uint32_t sample_rate = 0;  // Hz, the input of the pitch setter
  const uint8_t* data = nullptr;
  int32_t stream = -1;
  uint8_t looping = 0;
  uint8_t filtered = 1;
  uint8_t started = 0;
  uint32_t position = 0;  // the next frame
  float rate_from = 1.0f, rate_to = 1.0f, rate_next = 1.0f;
  PlayerOwner owner;
  float lp_gain = 0.0f, lp_feedback = 0.0f;
  SmoothState smooth = {};        // mono; the held value of a control-rate reader in .guard
  SmoothPairState smooth_pair = {};
};

extern std::atomic<int32_t> live_sample_readers;
extern std::atomic<int32_t> started_sample_readers;

void sample_reader_construct(SampleReader* reader, uint32_t channels, uint32_t sample_rate,
                             const uint8_t* data, uint32_t data_size, int32_t stream,
                             bool looping);
void sample_reader_destroy(SampleReader* reader);
// The frames of the data (0 for a channel count of 0).
uint32_t sample_reader_frames(const SampleReader* reader);

// The data for the next frames: in memory the data address (the caller adds the position);
// streamed the stream's buffer, or null. Adds frames to *counter when data come back.
const uint8_t* sample_reader_fetch(SampleReader* reader, uint32_t frames, uint32_t* counter);
void sample_reader_init_coefficients(SampleReader* reader);
void sample_reader_reset_smoothing(SampleReader* reader);
void sample_reader_reset_pair_smoothing(SampleReader* reader);
void sample_reader_stop(SampleReader* reader);
bool sample_reader_is_ready(const SampleReader* reader);
bool sample_reader_at_end(const SampleReader* reader);
float sample_reader_progress(const SampleReader* reader);  // 0 when there are no frames
void sample_reader_seek(SampleReader* reader, uint32_t frame);
// Restarts at a frame inside the data (a frame past it is clamped to the last one).
void sample_reader_restart_at(SampleReader* reader, uint32_t frame);
void sample_reader_set_pitch(SampleReader* reader, float pitch);
void sample_reader_set_owner(SampleReader* reader, const PlayerOwner& owner);

// One tick into out (256 floats; stereo: left then right, 512). 0 when the position was at or
// past the end already (silent output), else 1.
uint8_t pcm_reader_render_mono(SampleReader* reader, float* out, const TickContext* tick);
uint8_t pcm_reader_render_stereo(SampleReader* reader, float* out, const TickContext* tick);
// Control-rate readers: advance at the rate and hold the last sample passed.
void pcm_reader_sample_mono(SampleReader* reader, const TickContext* tick);
void pcm_reader_sample_stereo(SampleReader* reader, const TickContext* tick);

void sample_reader_end_of_data(SampleReader* reader, uint32_t frames);
void sample_reader_update_smoothing(SampleReader* reader, float rate, const TickContext* tick);

}  // namespace title
