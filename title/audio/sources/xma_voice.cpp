// Construction, the resampling filter and the small operations of a compressed voice.
#include "audio/sources/xma_voice.h"

#include <algorithm>

#include "audio/base/audio_diag.h"
#include "audio/sources/opus_format.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/xma_playback_memory.h"
#include "runtime/base/big_endian.h"

namespace title {

std::atomic<uint32_t> xma_voice_count{0};
std::atomic<uint32_t> xma_stream_count{0};

namespace {

void SetFilter(XmaVoice* voice, float rate) {
  player_smoothing_coefficients(rate, &voice->filter_gain, &voice->filter_feedback);
  std::fill(voice->gain_vector, voice->gain_vector + 4, voice->filter_gain);
  std::fill(voice->feedback_vector, voice->feedback_vector + 4, voice->filter_feedback);
}

}  // namespace

bool xma_desc_from_source(const SampleSource& source, XmaSampleDesc* desc) {
  *desc = XmaSampleDesc{};
  if (!source.format || source.format_bytes < kOpusFormatSeekTable ||
      (!source.data && source.stream == -1)) {
    audio_error_printf("compressed voice: no format block or no data");
    return false;
  }
  const uint8_t* f = source.format;
  const uint32_t channels = zev::load_be32(f + kOpusFormatChannels) & 0xFF;
  const uint32_t length = zev::load_be32(f + kOpusFormatFrames);
  const uint32_t entries = (source.format_bytes - kOpusFormatSeekTable) / 4;
  const uint32_t frames = (length + kOpusSeekFrame - 1) / kOpusSeekFrame;
  const uint32_t loop_start = zev::load_be32(f + kOpusFormatLoopStart);
  const uint32_t loop_end = std::min(zev::load_be32(f + kOpusFormatLoopEnd), length);
  const bool looping = f[kOpusFormatLoopByte] == 255;
  const char* fault = nullptr;
  if (channels != 1 && channels != 2) fault = "a channel count other than 1 or 2";
  if (!fault && (frames == 0 || entries < frames)) fault = "a seek table shorter than the entry";
  if (!fault && looping &&
      (loop_end <= loop_start || loop_start % kOpusLoopGranule != 0 ||
       loop_end % kOpusLoopGranule != 0)) {
    fault = "a loop off the 128-sample grid";
  }
  if (fault) {
    audio_error_printf("compressed voice: %s", fault);
    return false;
  }
  const uint8_t* table = f + kOpusFormatSeekTable;
  desc->channels = static_cast<uint8_t>(channels);
  desc->data_size = source.data_size;
  desc->sample_rate = kOpusRate;
  desc->frame_count = frames;
  desc->data = source.stream == -1 ? source.data : nullptr;
  desc->stream = source.stream;
  desc->seek_table = table;
  desc->preskip = zev::load_be32(f + kOpusFormatPreskip);
  desc->length = length;
  desc->looping = looping ? 1 : 0;
  if (looping) {
    // The loop's last sample is loop_end - 1: its frame and subframe end the loop.
    const uint32_t last = loop_end - 1;
    desc->loop_start = zev::load_be32(table + 4 * (loop_start / kOpusSeekFrame));
    desc->loop_end = zev::load_be32(table + 4 * (last / kOpusSeekFrame));
    const uint32_t end_sub = (last / kOpusLoopGranule) % 4;
    const uint32_t skip_sub = (loop_start / kOpusLoopGranule) % 4;
    desc->loop_subframes = static_cast<uint8_t>((end_sub << 4) | skip_sub);
  } else {
    // Without a loop the end subframe is that of the entry's last sample.
    const uint32_t last = length - 1;
    desc->loop_subframes = static_cast<uint8_t>(((last / kOpusLoopGranule) % 4) << 4);
  }
  return true;
}

void xma_voice_construct(XmaVoice* voice, void* tag, uint8_t resample, const XmaSampleDesc& desc) {
  *voice = XmaVoice{};
  voice->channels = desc.channels;
  voice->data_size = desc.data_size;
  voice->sample_rate = desc.sample_rate;
  voice->frame_count = desc.frame_count;
  voice->data = desc.data;
  voice->seek_table = desc.seek_table;
  voice->loop_start = desc.loop_start;
  voice->loop_end = desc.loop_end;
  voice->looping = desc.looping;
  voice->loop_subframes = desc.loop_subframes;
  voice->stream = desc.stream;
  voice->preskip = desc.preskip;
  voice->length = desc.length;
  voice->resample = resample;
  voice->hold_at_end = desc.looping;
  voice->buffer_blocks = kXmaBufferBlocks;
  voice->buffer_length = voice->buffer_blocks * 128;
  // At construction the filter passes the voice's own rate (rate 1 and below keep it wide).
  SetFilter(voice, kPlayerHalf);
  for (SmoothState& s : voice->smooth) s = SmoothState{kXmaInitialCutoff, kXmaInitialCutoff,
                                                       kXmaInitialCutoff};
  voice->carry[0] = voice->carry[1] = kXmaInitialCutoff;
  xma_voice_count.fetch_add(1, std::memory_order_relaxed);
  voice->tag = tag;
  if (voice->stream == -1 && !voice->data) {
    AUDIO_FATAL("compressed voice %s: no data in memory",
                voice->name ? voice->name : kAudioDefaultVoiceName);
  }
}

void xma_voice_destruct(XmaVoice* voice) {
  // A voice destroyed while it holds a stream gives it back through the release list: its memory
  // must not return to the cache under a live stream.
  if (voice->context) xma_voice_reset(voice);
  if (voice->context_memory) {
    if (XmaPlaybackManager* manager = xma_manager_if_made()) {
      manager->xma_block_free(voice->context_memory, voice->context_memory_size);
    }
    voice->context_memory = nullptr;
    voice->context_memory_size = 0;
  }
  uint32_t live = xma_voice_count.load(std::memory_order_relaxed);
  while (live > 0 && !xma_voice_count.compare_exchange_weak(live, live - 1)) {
  }
}

void xma_voice_filter_update(XmaVoice* voice, const XmaBlockParams& params, float rate) {
  if (voice->resample == 0) return;
  // Recomputed only while the rate moves or at the start of a ramp period.
  if (voice->rate_to == voice->rate_from && params.ramp_position != 0) return;
  SetFilter(voice, rate);
}

float xma_voice_progress(const XmaVoice* voice) {
  if (voice->channels == 0) return kXmaInitialCutoff;
  const uint32_t frames = voice->data_size / (2u * voice->channels);
  if (frames == 0) return 0.0f;  // an empty entry has made no progress (no division by 0)
  return static_cast<float>(voice->decoded_total) / static_cast<float>(frames);
}

float xma_voice_set_rate(XmaVoice* voice, float ratio) {
  float rate = player_rate_for_pitch(voice->sample_rate, ratio);
  if (!(rate == rate)) rate = kXmaRateMin;  // NaN: the slowest rate, never an unbounded one
  voice->rate_to = rate;
  return rate;
}

uint32_t xma_voice_switch_read_buffer(XmaVoice* voice) {
  const uint8_t other = static_cast<uint8_t>(1 - voice->read_buffer);
  if (other == voice->write_buffer) return 0;
  voice->read_buffer = other;
  return 1;
}

}  // namespace title
