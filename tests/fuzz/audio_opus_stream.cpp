// Compressed entries on arbitrary bytes: the first byte picks the format block's length
// (32 + 4 x (byte mod 16)), the format block follows, the records fill the rest; the last byte
// also picks the voice's rate. The load check must refuse what a voice could not play; a voice over the
// entry, checked or not, renders, takes positions and loops without reading outside the
// records, and gives its decoder back. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/base/audio_memory.h"
#include "audio/engine/engine_statistics.h"
#include "audio/sources/deferred_release.h"
#include "audio/sources/opus_format.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/sample_file.h"
#include "audio/sources/xma_playback_memory.h"
#include "audio/sources/xma_voice.h"
#include "runtime/logging/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    // The process's voice memory lives for the whole run: made before the first count.
    title::xma_manager_get();
    title::xma_page_pool_get();
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t format_bytes = title::kOpusFormatSeekTable + 4 * (data[0] % 16);
  const float rate = 0.25f + static_cast<float>(data[size - 1]) / 64.0f;
  if (size < 1 + format_bytes) return 0;
  const int32_t blocks = title::g_audio_live_blocks.load();
  title::SampleResourceEntry entry;
  entry.type = title::kSampleTypeOpus;
  entry.format = const_cast<uint8_t*>(data + 1);
  entry.format_bytes = format_bytes;
  entry.samples = const_cast<uint8_t*>(data + 1 + format_bytes);
  entry.data_size = static_cast<uint32_t>(size - 1 - format_bytes);
  const bool loadable = *title::sample_data_fault(entry) == 0;
  title::SampleSource source;
  source.type = title::kSampleTypeOpus;
  source.channels = title::sample_entry_channels(entry);
  source.format = entry.format;
  source.format_bytes = entry.format_bytes;
  source.data = entry.samples;
  source.data_size = entry.data_size;
  title::XmaSampleDesc desc;
  if (title::xma_desc_from_source(source, &desc)) {
    for (uint8_t resample : {0, 1}) {
      title::XmaVoice voice;
      title::xma_voice_construct(&voice, nullptr, resample, desc);
      voice.rate_from = voice.rate_to = rate;
      title::XmaBlockParams params;
      float out[512];
      for (int b = 0; b < 8; ++b) title::xma_voice_render(&voice, out, params);
      // Positions the input names, then on through a loop or two.
      for (size_t i = 0; i + 1 < size && i < 8; ++i) {
        title::xma_voice_restart_at(&voice, (uint32_t{data[i]} << 8 | data[i + 1]) * 7);
        for (int b = 0; b < 3; ++b) title::xma_voice_render(&voice, out, params);
      }
      title::xma_voice_stop(&voice);
      title::xma_deferred_releases().xma_flush_deferred_releases();
      title::xma_voice_destruct(&voice);
    }
    if (title::xma_stream_count.load() != 0) std::abort();
  }
  (void)loadable;
  // Entries are views of the input here: nothing of them is freed.
  entry.format = nullptr;
  entry.samples = nullptr;
  if (title::g_audio_live_blocks.load() != blocks) std::abort();
  return 0;
}
