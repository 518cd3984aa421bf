// The title's file callbacks for the audio engine: every audio file is mapped whole into memory
// at open (the system's file cache, nothing copied), so reads and seeks afterwards are copies
// and position changes, and a loader may keep the bytes in place (the view callback) instead of
// copying them. The engine holds streams by 32-bit handle; the stream routines below are the
// callbacks' bodies.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/base/audio_file.h"

namespace title {

struct AudioMemoryStream {
  uint32_t position = 0;  // next byte to read, 0..size
  uint32_t size = 0;
  const uint8_t* data = nullptr;  // the mapped file (null for an empty one)
  std::shared_ptr<const void> keep;  // the mapping, shared with whoever keeps the bytes in place
};

// Null for a write open (no file is touched) and for a file that cannot be mapped whole (4 GB
// or more, or a host fault: logged with the name, then the disc-error path as a failed read).
AudioMemoryStream* audio_file_cb_open(const char* name, uint8_t write);
// 1 when bytes were copied (a short read copies what remains and still gives 1; the count says
// how many), 0 at or past the end or for a null stream, the count out then untouched.
uint32_t audio_file_cb_read(AudioMemoryStream* stream, void* destination, uint32_t count,
                            uint32_t* count_read);
// Absolute position, clamped to 0..size; 0 for a null stream.
uint32_t audio_file_cb_seek(AudioMemoryStream* stream, int64_t offset);
uint32_t audio_file_cb_write(AudioMemoryStream* stream, const void* source, uint32_t count,
                             uint32_t* count_written);
uint32_t audio_file_cb_close(AudioMemoryStream* stream);
uint32_t audio_file_cb_size(const AudioMemoryStream* stream);
// The stream's bytes from the file's start, held past the close through `keep`; null for a null
// stream and an empty file.
const uint8_t* audio_file_cb_view(const AudioMemoryStream* stream,
                                  std::shared_ptr<const void>* keep);

// Whether a file that cannot be opened ends in the disc-error screen (shipped data: the audio
// folder exists) or is logged and refused (a data folder without audio).
void audio_files_set_required(bool required);

// The seven callbacks in the engine's handle form (lock and unlock unset).
AudioFileCallbacks audio_memory_file_callbacks();
// Open streams behind handles (for tests: none left after every close).
uint32_t audio_memory_stream_count();

}  // namespace title
