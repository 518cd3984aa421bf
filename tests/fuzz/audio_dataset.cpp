// Sample data sets on arbitrary bytes: the chunked reader through the resource table's
// acquisition, then every entry's player (PCM reader or ADPCM cursor) for a few ticks at a few
// rates. Nothing may crash, read outside the file's data or leak; a refused file loads nothing.
// Inputs of even size are loaded in place (the samples read in the input, as the title's mapped
// files are), odd ones copied into blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/base/audio_file.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/adpcm_cursor.h"
#include "audio/graph/pcm_reader.h"
#include "audio/sources/resource_table.h"
#include "runtime/logging/logging.h"

namespace {

// The fuzz input as the one file the callbacks serve.
const uint8_t* g_data = nullptr;
uint32_t g_size = 0;
uint32_t g_at = 0;

title::AudioFileCallbacks MemoryFile() {
  title::AudioFileCallbacks cb;
  cb.open = [](const char*, uint32_t) -> uint32_t {
    g_at = 0;
    return 1;
  };
  cb.read = [](uint32_t, void* buffer, uint32_t bytes, uint32_t* got) -> uint32_t {
    const uint32_t n = bytes < g_size - g_at ? bytes : g_size - g_at;
    std::memcpy(buffer, g_data + g_at, n);
    g_at += n;
    *got = n;
    return 1;
  };
  cb.seek = [](uint32_t, uint32_t low, uint32_t) -> uint32_t {
    g_at = low < g_size ? low : g_size;
    return 1;
  };
  cb.close = [](uint32_t) -> uint32_t { return 1; };
  cb.size = [](uint32_t) -> uint32_t { return g_size; };
  cb.view = [](uint32_t, std::shared_ptr<const void>* keep) -> const uint8_t* {
    if (g_size % 2 != 0) return nullptr;
    *keep = std::shared_ptr<const void>(g_data, [](const void*) {});  // the input outlives the run
    return g_data;
  };
  return cb;
}

void Play(const title::SampleSource& source, float rate) {
  title::TickContext tick;
  tick.ticks_per_control_frame = 2;
  float out[512];
  if (source.type == title::kSampleTypePcm16) {
    title::SampleReader reader;
    title::sample_reader_construct(&reader, source.channels, source.rate, source.data,
                                   source.data_size, -1, source.looping);
    reader.rate_from = reader.rate_to = reader.rate_next = rate;
    for (uint16_t t = 0; t < 6; ++t) {
      tick.tick_index = t % 2;
      if (source.channels == 2) {
        title::pcm_reader_render_stereo(&reader, out, &tick);
      } else {
        title::pcm_reader_render_mono(&reader, out, &tick);
      }
    }
    title::sample_reader_destroy(&reader);
  } else if (source.type == title::kSampleTypeAdpcm) {
    title::SampleCursor cursor;
    title::sample_cursor_init(&cursor, source.channels, source.rate, source.data,
                              source.data_size, -1, source.looping, rate != 1.0f);
    if (!title::adpcm_cursor_start(&cursor)) return;
    cursor.rate_from = cursor.rate_to = cursor.rate_next = rate;
    for (uint16_t t = 0; t < 6; ++t) {
      tick.tick_index = t % 2;
      if (cursor.channel_layout == 2) {
        title::adpcm_block_decode_b(&cursor, out, &tick);
      } else {
        title::adpcm_block_decode_a(&cursor, out, &tick);
      }
    }
    title::adpcm_cursor_stop(&cursor);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    title::audio_file_set_callbacks(MemoryFile());
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  g_data = data;
  g_size = static_cast<uint32_t>(size);
  const int32_t blocks = title::g_audio_live_blocks.load();
  {
    title::AudioResourceTable table;
    table.resource_table_add_search_path("game:\\");
    // Entry "a" loads the set; then every entry of it plays, reached by handle.
    uint32_t handle = 0;
    const uint32_t result = table.resource_table_acquire("fuzz", "a", &handle, nullptr);
    if (result != title::kResourceOk && table.loaded_count() != 0) std::abort();
    if (const title::ResourceSlot* slot = table.audio_resource_find("game:\\fuzz.smp", true)) {
      for (uint32_t i = 0; i < slot->file.entries.size() && i < 64; ++i) {
        title::SampleSource source;
        if (table.resolve_by_handle(slot->handle | (i << 20), &source) != title::kResourceOk) continue;
        for (float rate : {1.0f, 0.37f, 3.9f}) Play(source, rate);
      }
    }
  }
  if (title::g_audio_live_blocks.load() != blocks) std::abort();
  return 0;
}
