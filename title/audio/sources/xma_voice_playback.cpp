// Playback of a compressed voice: decoder set-up and start, the service that moves decoded
// frames into the PCM double buffer, the block render at the voice's rate, reset and stop.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/base/engine_core.h"
#include "audio/base/sample_globals.h"
#include "audio/base/stream_access.h"
#include "audio/sources/deferred_release.h"
#include "audio/sources/xma_playback_memory.h"
#include "audio/sources/xma_voice.h"
#include "foundation/saturating_convert.h"
#include "runtime/audio/decoder_stream.h"
#include "runtime/base/big_endian.h"

namespace title {

namespace za = zev::audio;

namespace {

constexpr uint32_t kBytesPerSample = 2;

bool Ready(const XmaVoice* v) { return v->context && za::decoder_stream_ready(v->context) != 0; }

uint32_t BufferFrames(const XmaVoice* v) { return v->buffer_blocks * 128; }
uint32_t FrameBytes(const XmaVoice* v) { return v->channels * kBytesPerSample; }

za::DecoderStreamDesc DecoderDesc(const XmaVoice* v) {
  za::DecoderStreamDesc d;
  d.sample_rate = v->sample_rate;
  d.output_bytes = BufferFrames(v) * kBytesPerSample;
  d.channels = v->channels;
  d.block_count = 8;
  d.preskip = v->preskip;
  d.frames = v->length;
  return d;
}

// Bytes of the voice's decoder memory: the stream and, for a streamed voice, the two chunks its
// stream's bytes are copied into (the stream's own buffers move on once read).
uint32_t MemoryBytes(const XmaVoice* v) {
  const za::DecoderStreamDesc d = DecoderDesc(v);
  const uint32_t stream = za::decoder_stream_size_query(1, &d);
  if (stream == 0) return 0;
  return v->stream == -1 ? stream : stream + 2 * xma_stream_threshold();
}

// The next chunk of a streamed voice's stream (the threshold's bytes, or what is buffered when
// that is less; the decoder keeps a record split between chunks), copied into the voice's
// memory; null while the stream has nothing buffered (`*bytes` is then 0). Only buffered bytes
// are taken, never the silence a fetch past them would give.
const uint8_t* TakeChunk(XmaVoice* v, uint32_t* bytes) {
  *bytes = 0;
  SampleStreamAccess* access = sample_stream_access();
  if (!access || v->stream < 0 || !v->context_memory) return nullptr;
  const uint32_t threshold = xma_stream_threshold();
  const uint32_t buffered = access->stream_buffered(v->stream);
  if (buffered == 0) return nullptr;
  const uint32_t take = std::min(buffered, threshold);
  const uint8_t* from = access->stream_fetch(v->stream, take);
  if (!from || !access->stream_has_data(v->stream)) return nullptr;
  const za::DecoderStreamDesc d = DecoderDesc(v);
  uint8_t* chunk = static_cast<uint8_t*>(v->context_memory) + za::decoder_stream_size_query(1, &d) +
                   v->next_chunk * threshold;
  std::memcpy(chunk, from, take);
  v->next_chunk ^= 1;
  *bytes = take;
  return chunk;
}

// Whether a streamed voice's stream holds enough to start from: the threshold's bytes (more
// than them when `more` is set, as the render asks), or the whole entry when it is shorter
// (a short entry would otherwise never start).
bool StreamHoldsStart(const XmaVoice* v, bool more) {
  SampleStreamAccess* access = sample_stream_access();
  if (!access) return false;
  const uint32_t buffered = access->stream_buffered(v->stream);
  const uint32_t threshold = xma_stream_threshold();
  if (v->data_size != 0 && v->data_size <= threshold) return buffered >= v->data_size;
  return more ? buffered > threshold : buffered >= threshold;
}

// A streamed voice's stream has handed out all its data (it does not loop and has ended).
bool StreamDrained(const XmaVoice* v) {
  SampleStreamAccess* access = sample_stream_access();
  if (!access) return true;
  // With nothing buffered a fetch consumes nothing: it marks an ended stream drained, or asks
  // for the next read.
  if (access->stream_buffered(v->stream) == 0) access->stream_fetch(v->stream, 1);
  return access->stream_is_drained(v->stream);
}

void Report(const char* what, uint32_t result) {
  if (result != 0) audio_error_printf("compressed voice: %s gave 0x%08x", what, result);
}

// Stops the decoder for a change; false (fatal report) when it does not stop.
bool Halt(XmaVoice* v, bool fatal_on_failure) {
  const uint32_t r = za::decoder_stream_disable(v->context);
  if (r != 0) {
    if (fatal_on_failure) {
      AUDIO_FATAL("compressed voice: the decoder refused to stop (0x%08x)", r);
      return false;
    }
    Report("disable", r);
  }
  if (za::decoder_stream_stop_wait(v->context) != 0 &&
      za::decoder_stream_poll_stopped(v->context) == 0) {
    AUDIO_FATAL("compressed voice: the decoder did not stop");
    return false;
  }
  return true;
}

// Copies up to n frames of the PCM buffers into one float block per channel at `at`,
// switching buffers as the render does; frames past a starvation are zeros. Advances read_pos
// and position.
void Fetch(XmaVoice* v, uint32_t n, float* left, float* right) {
  uint32_t done = 0;
  while (done < n) {
    if (v->starved) {
      std::fill(left + done, left + n, 0.0f);
      if (right) std::fill(right + done, right + n, 0.0f);
      return;
    }
    const uint32_t limit =
        v->final_frames && v->read_buffer == v->final_buffer ? v->final_frames : v->buffer_length;
    const uint32_t k = std::min(n - done, limit - std::min(limit, v->read_pos));
    const uint8_t* src = v->pcm_buffer[v->read_buffer] + v->read_pos * FrameBytes(v);
    if (right) {
      pcm_convert_dispatch_d(k, src, left + done, right + done);
    } else {
      pcm_convert_dispatch_c(k, src, left + done);
    }
    done += k;
    v->read_pos += k;
    v->position += k;
    if (v->read_pos >= limit) {
      if (v->read_buffer == v->write_buffer) {
        v->read_buffer ^= 1;  // the other buffer is full: read on from it
        v->read_pos = 0;
      } else {
        v->starved = 1;  // the write side still owns the other buffer
      }
    }
  }
}

uint32_t FetchDirect(XmaVoice* v, float* output) {
  if (v->starved) return 0;
  float* right = v->channels == 2 ? output + kXmaBlockFrames : nullptr;
  Fetch(v, kXmaBlockFrames, output, right);
  return 1;
}

uint32_t FetchResampled(XmaVoice* v, float* output, float rate) {
  if (v->starved) return 0;
  const int32_t wanted = float_to_int32_saturating(rate * kXmaResampleInputScale);
  // The work buffer holds the carried frame and kXmaWorkFrames - 1 new ones.
  const uint32_t m = static_cast<uint32_t>(std::clamp<int32_t>(wanted, 0, kXmaWorkFrames - 1));
  // One slot more than the frames: the smoothing's guard sample.
  alignas(16) float work[2][kXmaWorkFrames + 1];
  const bool stereo = v->channels == 2;
  work[0][0] = v->carry[0];
  work[1][0] = v->carry[1];
  Fetch(v, m, work[0] + 1, stereo ? work[1] + 1 : nullptr);
  if (!stereo) {
    if (kXmaPrefilter) {
      sample_block_smooth(m, &v->smooth[0], work[0] + 1, v->filter_gain, v->filter_feedback);
    }
    sample_block_resample(m, work[0], output, rate);
  } else {
    sample_block_resample_pair(m, work[0], work[1], output, output + kXmaBlockFrames, rate);
  }
  v->carry[0] = work[0][m];
  v->carry[1] = work[1][m];
  return 1;
}

// The end of the data: the source is told, and the end operation runs unless the voice holds.
void EndOfData(XmaVoice* v) {
  v->at_end = 1;
  source_op_notify(v->notify);
  if (v->hold_at_end == 0 && v->end_operation) v->end_operation(v);
}

}  // namespace

uint32_t xma_stream_threshold() {
  const int32_t value =
      std::atomic_ref<const int32_t>(xma_count_limit.value).load(std::memory_order_relaxed);
  return value > 0 ? static_cast<uint32_t>(value) : 2048u;
}

void xma_voice_reset(XmaVoice* voice) {
  if (voice->context && za::decoder_stream_ready(voice->context)) {
    // The pages go back with the stream, at the end of the frame.
    xma_deferred_releases().xma_deferred_release_push(voice->context, voice->context_memory,
                                                       voice->context_memory_size,
                                                       voice->pcm_page);
    voice->context = nullptr;
    voice->context_memory = nullptr;
    voice->context_memory_size = 0;
    for (int i = 0; i < 2; ++i) {
      voice->pcm_buffer[i] = nullptr;
      voice->pcm_page[i] = -1;
    }
    voice->read_buffer = voice->write_buffer = 0;
    voice->write_fill = 0;
  }
  voice->decoding = 0;
  voice->decoded_total = 0;
  voice->read_pos = 0;
  voice->final_frames = 0;
  voice->started = 0;
  voice->starved = 1;
}

void xma_voice_setup(XmaVoice* voice) {
  xma_voice_reset(voice);
  if (xma_stream_count.load(std::memory_order_relaxed) >= kXmaMaxStreams) {
    if (!voice->refusal_reported) {
      audio_debug_printf("compressed voice: %u voices hold decoder streams; this one waits",
                         kXmaMaxStreams);
      voice->refusal_reported = 1;
    }
    return;
  }
  const uint32_t bytes = MemoryBytes(voice);
  if (bytes == 0) {
    AUDIO_FATAL("compressed voice: a decoder stream of %u channels cannot be made",
                voice->channels);
    return;
  }
  if (!voice->context_memory || voice->context_memory_size != bytes) {
    XmaPlaybackManager* manager = xma_manager_get();
    if (voice->context_memory) {
      // Memory of another size goes back to its class rather than being lost.
      if (manager) manager->xma_block_free(voice->context_memory, voice->context_memory_size);
      voice->context_memory = nullptr;
      voice->context_memory_size = 0;
    }
    if (!manager) return;
    voice->context_memory = manager->xma_block_alloc(bytes);
    if (!voice->context_memory) return;
    voice->context_memory_size = bytes;
  }
  const za::DecoderStreamDesc desc = DecoderDesc(voice);
  const uint32_t result =
      za::decoder_stream_init(1, &desc, voice->context_memory, bytes, &voice->context);
  if (result != 0) {
    audio_error_printf("compressed voice: the decoder stream cannot be made (0x%08x)%s", result,
                       result == za::kDecoderOutOfMemory ? ": out of memory" : "");
    if (XmaPlaybackManager* manager = xma_manager_get()) {
      manager->xma_block_free(voice->context_memory, bytes);
    }
    voice->context = nullptr;
    voice->context_memory = nullptr;
    voice->context_memory_size = 0;
    return;
  }
  XmaPagePool* pool = xma_page_pool_get();
  for (int i = 0; i < 2; ++i) {
    uint8_t* page = nullptr;
    const uint32_t index = pool ? pool->xma_page_alloc(&page) : XmaPagePool::kNoPage;
    voice->pcm_page[i] = index == XmaPagePool::kNoPage ? -1 : static_cast<int32_t>(index);
    voice->pcm_buffer[i] = index == XmaPagePool::kNoPage ? nullptr : page;
  }
  xma_stream_count.fetch_add(1, std::memory_order_relaxed);
  if (!voice->pcm_buffer[0] || !voice->pcm_buffer[1]) {
    // Without both pages there is nothing to play into: give the stream back at once.
    audio_error_printf("compressed voice: no free PCM page");
    xma_voice_reset(voice);
    return;
  }
  voice->refusal_reported = 0;
  if (voice->stream == -1) {
    xma_voice_start(voice);
    return;
  }
  const bool ready = StreamHoldsStart(voice, false);
  if (tunable_flag_value(xma_trace)) {
    audio_debug_printf("compressed voice: stream %d %s", voice->stream,
                       ready ? "holds the threshold: primed" : "below the threshold: waits");
  }
  if (ready) xma_voice_start(voice);
}

void xma_voice_start(XmaVoice* voice) {
  if (!voice->context) {
    AUDIO_FATAL("compressed voice: started without a decoder stream");
    return;
  }
  if (voice->stream == -1 && !voice->data) {
    AUDIO_FATAL("compressed voice: started without data");
    return;
  }
  if (!Halt(voice, false)) return;
  za::DecoderLoop loop;
  loop.start_entry = voice->loop_start;
  loop.end_entry = voice->loop_end;
  loop.end_subframe = static_cast<uint8_t>(voice->loop_subframes >> 4);
  loop.skip_subframe = static_cast<uint8_t>(voice->loop_subframes & 0x0F);
  loop.count = voice->looping ? za::kDecoderLoopForever : 0;
  Report("set loop", za::decoder_stream_set_loop(voice->context, 0, loop));
  Report("output reset", za::decoder_stream_reset_output(voice->context, 0));
  const uint8_t* input = voice->data;
  uint32_t size = voice->data_size;
  if (voice->stream != -1) input = TakeChunk(voice, &size);
  if (!input) {
    if (voice->stream == -1) AUDIO_FATAL("compressed voice: no input to start from");
    return;  // a stream without data yet: the render starts the voice when it has some
  }
  Report("input", za::decoder_stream_submit_input(voice->context, 0, input, size));
  if (voice->position != 0 && voice->seek_table && voice->frame_count > 0) {
    uint32_t frame = voice->position / 512;
    uint32_t subframe = (voice->position / 128) % 4;
    if (frame >= voice->frame_count) frame = voice->frame_count - 1;
    if (frame == voice->frame_count - 1) {
      subframe = std::min<uint32_t>(subframe, voice->loop_subframes >> 4);
    }
    const uint32_t r = za::decoder_stream_set_position(
        voice->context, 0, zev::load_be32(voice->seek_table + 4 * frame), subframe);
    if (r != 0) audio_debug_printf("compressed voice: position %u refused (0x%08x)", voice->position, r);
  }
  Report("enable", za::decoder_stream_enable(voice->context));
  std::memset(voice->pcm_buffer[0], 0, size_t{voice->channels} * 2048);
  voice->decoding = 1;
  voice->started = 1;
  voice->write_buffer = 1;
}

void xma_voice_service(XmaVoice* voice) {
  if (voice->read_buffer == voice->write_buffer) return;  // both buffers full
  const uint32_t full = BufferFrames(voice);
  if (Ready(voice)) {
    if (!Halt(voice, true)) return;
    const uint32_t available = za::decoder_stream_output_available(voice->context, 0);
    uint32_t n = std::min(available, full - voice->write_fill);
    while (n > 0) {
      const int16_t* from = nullptr;
      const uint32_t got = za::decoder_stream_consume_output(voice->context, 0, n, &from);
      if (got == 0) break;
      std::memcpy(voice->pcm_buffer[voice->write_buffer] + voice->write_fill * FrameBytes(voice),
                  from, size_t{got} * FrameBytes(voice));
      voice->write_fill += got;
      voice->decoded_total += got;
      n -= got;
    }
    if (voice->stream != -1 && za::decoder_stream_input_free(voice->context, 0)) {
      uint32_t bytes = 0;
      if (const uint8_t* chunk = TakeChunk(voice, &bytes)) {
        Report("input", za::decoder_stream_submit_input(voice->context, 0, chunk, bytes));
      }
    }
    // A streamed voice whose stream runs low waits for it and goes on where it was (a restart
    // would lose its place); only the end of its stream ends its decoding.
    if (za::decoder_stream_input_exhausted(voice->context, 0) &&
        za::decoder_stream_output_available(voice->context, 0) == 0 &&
        (voice->stream == -1 || StreamDrained(voice))) {
      voice->decoding = 0;
      // The entry's last frames: a partly filled buffer is handed to the render as it is (read
      // only as far as it holds) instead of being dropped at the end of the data.
      if (voice->write_fill > 0 && voice->write_fill < full) {
        voice->final_frames = voice->write_fill;
        voice->final_buffer = voice->write_buffer;
        voice->write_fill = full;
      }
    }
    Report("enable", za::decoder_stream_enable(voice->context));
  }
  if (voice->write_fill >= full) {
    voice->write_fill = 0;
    voice->write_buffer ^= 1;
  }
}

uint32_t xma_voice_render(XmaVoice* voice, float* output, const XmaBlockParams& params) {
  if (!voice->context) {
    xma_voice_setup(voice);
    if (!voice->context) {
      audio_clear_buffers(output, voice->channels);
      return 0;
    }
  } else if (voice->stream != -1 && !voice->started && StreamHoldsStart(voice, true)) {
    // Not primed yet (its stream was short at set-up). A voice that ran low waits in the
    // service instead, and one whose stream has ended is not started again.
    xma_voice_start(voice);
  }
  xma_voice_service(voice);
  const float rate = std::fma(voice->rate_to - voice->rate_from, params.ramp_weight,
                              voice->rate_from);
  if (voice->channels == 2) audio_clear_buffers(output + kXmaBlockFrames, 1);
  if (voice->starved && voice->started && Ready(voice)) {
    if (voice->read_buffer == voice->write_buffer) {
      voice->read_buffer ^= 1;
      voice->read_pos = 0;
      voice->starved = 0;
    } else if (voice->decoding == 0) {
      EndOfData(voice);
      if (voice->stream == -1) return 0;
    }
  }
  const int32_t cutoff = float_to_int32_saturating(voice->cutoff * kXmaCutoffQuantize);
  xma_voice_filter_update(voice, params, rate);
  const uint32_t sounded =
      voice->resample ? FetchResampled(voice, output, rate) : FetchDirect(voice, output);
  const uint32_t length = xma_voice_length(voice);
  if (length != 0) voice->position %= length;
  voice->cutoff = static_cast<float>(cutoff) * kXmaCutoffStep;
  if (g_output_period_counter.load(std::memory_order_relaxed) % kXmaRampPeriods ==
      kXmaRampPeriods - 1) {
    voice->rate_from = voice->rate_to;
  }
  return sounded;
}

void xma_voice_restart_at(XmaVoice* voice, uint32_t position) {
  xma_voice_reset(voice);
  voice->at_end = 0;
  // Positions past the voice's length wrap into it.
  const uint32_t length = xma_voice_length(voice);
  voice->position = length ? position % length : 0;
  voice->cutoff = kXmaInitialCutoff;
  voice->rate_to = kXmaUnitRate;
}

void xma_voice_stop(XmaVoice* voice) {
  xma_voice_reset(voice);
  if (voice->stream != -1) {
    if (SampleStreamAccess* access = sample_stream_access()) {
      access->stream_request_reset(voice->stream);
    }
  }
  voice->active = 0;
}

void xma_voice_advance_silent(XmaVoice* voice, const XmaBlockParams& params) {
  if (Ready(voice)) xma_voice_reset(voice);
  const float rate = std::fma(voice->rate_to - voice->rate_from, params.ramp_weight,
                              voice->rate_from);
  const float advance = rate * kXmaResampleInputScale;
  const int32_t whole = std::max(0, float_to_int32_saturating(advance));
  voice->position += static_cast<uint32_t>(whole);
  voice->position_fraction += advance - static_cast<float>(whole);
  if (voice->position_fraction >= 1.0f) {
    voice->position_fraction -= 1.0f;
    voice->position += 1;
  }
  const uint32_t length = xma_voice_length(voice);
  if (length != 0 && voice->position >= length) {
    if (voice->hold_at_end) {
      source_op_notify(voice->notify);
      voice->position %= length;
    } else {
      EndOfData(voice);
    }
  }
  if (g_output_period_counter.load(std::memory_order_relaxed) % kXmaRampPeriods ==
      kXmaRampPeriods - 1) {
    voice->rate_from = voice->rate_to;
  }
}

}  // namespace title
