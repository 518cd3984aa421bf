// `XmaVoice`: one playing compressed sample (entry kinds 8 and 9), decoded by the runtime's
// decoder stream. A sample-source operator builds the record in its own memory from a sample
// descriptor and calls xma_voice_render once per 256-frame block; the voice keeps its decoder
// fed (the whole entry from memory, or threshold-sized chunks of a stream), moves the decoder's
// 16-bit output into its PCM double buffer (two 4 KB pages of the page pool) and turns one
// buffer's frames into float blocks at the voice's rate. Its decoder stream and the stream's
// memory (from the playback memory) are given back through the deferred release list.
//
// Everything here runs on the engine's output thread, inside the render pass and operator
// set-up; the record is not shared with other threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/graph/sample_blocks.h"
#include "audio/graph/sample_player.h"

namespace zev::audio {
struct DecoderStream;
}

namespace title {

struct SampleSource;

// The constructor's input, filled by the sample-source operator.
struct XmaSampleDesc {
  uint8_t channels = 1;
  uint32_t data_size = 0;       // bytes of records in memory
  uint32_t sample_rate = 48000;
  uint32_t frame_count = 0;     // 512-sample seek frames
  const uint8_t* data = nullptr;        // the records (null for a streamed voice)
  const uint8_t* seek_table = nullptr;  // frame_count big-endian u32 record offsets
  uint32_t loop_start = 0;      // seek entry (record offset) of the loop start's frame
  uint32_t loop_end = 0;        // seek entry of the frame that holds the loop's last sample
  uint8_t looping = 0;
  uint8_t loop_subframes = 0;   // high nibble the end subframe, low nibble the skip subframe
  int32_t stream = -1;          // the streamer's handle, -1 for data in memory
  uint32_t preskip = 0;         // decoder samples before output sample 0
  uint32_t length = 0;          // output samples of the entry
};

// Fills a descriptor for a compressed entry (in memory or streamed); false (reported) when the
// entry's format block or data cannot be played.
bool xma_desc_from_source(const SampleSource& source, XmaSampleDesc* desc);

// What the render takes of its caller per block: the ramp weight t that places the block's
// rate between rate_from and rate_to, and the ramp position (0 at the start of a ramp period).
struct XmaBlockParams {
  float ramp_weight = 0.0f;
  uint16_t ramp_position = 0;
};

// Constants of the voice (title data). The filter is the sample players' smoothing filter.
inline constexpr float kXmaInitialCutoff = 0.0f;       // C0: cutoff, carry and history
inline constexpr float kXmaUnitRate = kPlayerUnit;     // Z: also the initial playback rate
inline constexpr float kXmaCutoffQuantize = 256.0f;    // the render's cutoff scale
inline constexpr float kXmaCutoffStep = 1.0f / 256.0f;  // and its step back
// Input frames a resampled block needs per unit of rate; with the rate bounds the count stays
// within the work buffer (1 carried frame and 1027 new ones).
inline constexpr float kXmaResampleInputScale = kPlayerBlockLength;
inline constexpr uint32_t kXmaWorkFrames = 1028;
inline constexpr float kXmaRateMin = kPlayerMinRate;
inline constexpr float kXmaRateMax = kPlayerMaxRate;
static_assert(kXmaRateMax * kXmaResampleInputScale < kXmaWorkFrames);
// A resampled mono block passes through the voice's smoothing filter first.
inline constexpr bool kXmaPrefilter = true;
// The rate ramp spans this many output periods.
inline constexpr uint32_t kXmaRampPeriods = 6;
// Voices that may hold decoder streams at once (two PCM pages each).
inline constexpr uint32_t kXmaMaxStreams = 316;
inline constexpr uint32_t kXmaBufferBlocks = 8;  // 128-frame units: 1024 frames per buffer
inline constexpr uint32_t kXmaBlockFrames = 256;
// The engine's default name, for a voice that has none.
inline constexpr const char* kAudioDefaultVoiceName = "(unnamed voice)";

struct XmaVoice;
using XmaEndOperation = void (*)(XmaVoice* voice);

struct XmaVoice {
  XmaEndOperation end_operation = nullptr;  // run at the end of the data unless held
  void* tag = nullptr;                      // the constructing operator's word
  // PCM double buffer.
  uint8_t* pcm_buffer[2] = {};
  int32_t pcm_page[2] = {-1, -1};
  uint8_t read_buffer = 0;
  uint8_t write_buffer = 0;
  uint32_t write_fill = 0;
  // From the descriptor.
  uint8_t channels = 1;
  uint32_t data_size = 0;
  uint32_t sample_rate = 48000;
  uint32_t frame_count = 0;
  const uint8_t* data = nullptr;
  const uint8_t* seek_table = nullptr;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;
  uint8_t looping = 0;
  uint8_t loop_subframes = 0;
  int32_t stream = -1;
  uint32_t preskip = 0;
  uint32_t length = 0;
  // Playback.
  zev::audio::DecoderStream* context = nullptr;
  uint8_t hold_at_end = 0;
  uint8_t active = 0;
  uint8_t at_end = 0;  // the end of the data was reached (and reported); a restart clears it
  uint32_t position = 0;
  float position_fraction = 0.0f;  // of a voice that only advances
  uint32_t decoded_total = 0;
  float cutoff = kXmaInitialCutoff;
  float rate_from = kXmaUnitRate;
  float rate_to = kXmaUnitRate;
  uint8_t decoding = 0;
  uint8_t starved = 1;
  uint8_t started = 0;
  PlayerOwner notify;
  uint8_t resample = 0;
  uint32_t buffer_blocks = kXmaBufferBlocks;
  float carry[2] = {};
  uint32_t buffer_length = 0;
  uint32_t read_pos = 0;
  // The entry's last, partly filled buffer: its frames (0: none) and which buffer it is. The
  // render reads it only that far, so the end comes right after the last real frame.
  uint32_t final_frames = 0;
  uint8_t final_buffer = 0;
  // Filter (the smoothing filter of the resampling path).
  float filter_gain = 0.0f;
  float filter_feedback = 0.0f;
  SmoothState smooth[2] = {};  // per channel: guard, previous input, previous output
  float gain_vector[4] = {};
  float feedback_vector[4] = {};
  const char* name = nullptr;
  // Decoder memory and, for a streamed voice, the two chunks it copies its stream into.
  void* context_memory = nullptr;
  uint32_t context_memory_size = 0;
  uint8_t next_chunk = 0;
  uint8_t refusal_reported = 0;  // one line per voice for a start refused at the stream limit
};

// --- Construction and small operations ---
void xma_voice_construct(XmaVoice* voice, void* tag, uint8_t resample, const XmaSampleDesc& desc);
// The destructor body: the decoder memory back to the playback memory, the live count lowered.
void xma_voice_destruct(XmaVoice* voice);
void xma_voice_filter_update(XmaVoice* voice, const XmaBlockParams& params, float rate);
float xma_voice_progress(const XmaVoice* voice);
float xma_voice_set_rate(XmaVoice* voice, float ratio);
uint32_t xma_voice_switch_read_buffer(XmaVoice* voice);
inline void xma_voice_activate(XmaVoice* voice) { voice->active = 1; }
inline uint8_t xma_voice_is_active(const XmaVoice* voice) { return voice->active; }
inline uint32_t xma_voice_length(const XmaVoice* voice) { return voice->frame_count * 512; }
inline void xma_voice_set_notify(XmaVoice* voice, const PlayerOwner& owner) {
  voice->notify = owner;
}

// --- Playback ---
// One block into `output` (256 floats per channel, channel 1 behind channel 0): 1 when it holds
// the voice's samples, 0 when it holds silence or was left as it was.
uint32_t xma_voice_render(XmaVoice* voice, float* output, const XmaBlockParams& params);
// Creates the decoder stream (memory, pages) and starts it when its input is there.
void xma_voice_setup(XmaVoice* voice);
// Primes the decoder: loop, output reset, first input, position, enable.
void xma_voice_start(XmaVoice* voice);
void xma_voice_service(XmaVoice* voice);
// Hands the decoder stream to the deferred release list and the pages back; playback state to
// its start values.
void xma_voice_reset(XmaVoice* voice);
void xma_voice_restart_at(XmaVoice* voice, uint32_t position);
void xma_voice_stop(XmaVoice* voice);
// The block of a voice that is not heard: gives up its decoder and only moves its position.
void xma_voice_advance_silent(XmaVoice* voice, const XmaBlockParams& params);

// The stream threshold in bytes (`xma_count_limit`; 2048 before the tunable is built or when it
// is not positive).
uint32_t xma_stream_threshold();

// Compressed-voice counts: voices built and not yet destroyed, decoder streams
// created and not yet released through the deferred release list (at most 316).
extern std::atomic<uint32_t> xma_voice_count;
extern std::atomic<uint32_t> xma_stream_count;

}  // namespace title
