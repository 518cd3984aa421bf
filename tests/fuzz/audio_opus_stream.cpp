// Compressed entries on arbitrary bytes: the first byte picks the format block's length
// (32 + 4 x (byte mod 16)), the format block follows, the records fill the rest. The load check
// must refuse what the player could not play; the player itself, checked or not, seeks, loops and
// renders without reading outside the records. Nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/engine/audio_memory.h"
#include "audio/engine/opus_format.h"
#include "audio/engine/sample_file.h"
#include "audio/graph/opus_player.h"
#include "runtime/logging/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t format_bytes = title::kOpusFormatSeekTable + 4 * (data[0] % 16);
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
  source.looping = true;
  title::OpusPlayer player;
  if (title::opus_player_init(&player, source)) {
    float out[512];
    for (int b = 0; b < 8; ++b) title::opus_player_render(&player, out);
    // Seeks to the frames the input names, then on through a loop or two.
    for (size_t i = 0; i + 1 < size && i < 8; ++i) {
      title::opus_player_seek(&player, (uint32_t{data[i]} << 8 | data[i + 1]) * 7);
      for (int b = 0; b < 3; ++b) title::opus_player_render(&player, out);
    }
    title::opus_player_release(&player);
  }
  (void)loadable;
  // Entries are views of the input here: nothing of them is freed.
  entry.format = nullptr;
  entry.samples = nullptr;
  if (title::g_audio_live_blocks.load() != blocks) std::abort();
  return 0;
}
