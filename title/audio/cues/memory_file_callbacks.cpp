/*
 * Serves the audio engine's file callbacks from files mapped into memory. Opening maps the file
 * and makes a stream that shares ownership of the mapping; reads and seeks then only copy bytes
 * and move the stream's position. The engine side sees 32-bit handles, which a locked slot table
 * turns into stream pointers, and the lambdas at the end join the two. Closing empties the slot
 * before the stream is deleted.
 */
#include "audio/cues/memory_file_callbacks.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "audio/base/audio_diag.h"
#include "foundation/game_files.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/threads.h"

namespace title {

namespace {

// Passed to file_open at each open, so a change affects later opens only.
bool g_required = true;

// Handle k + 1 is slot k; the callbacks run on the main thread and on the streaming worker.
std::mutex g_streams_lock;
// Closed slots become null and the vector never shrinks, so the handles of open streams keep their
// meaning.
std::vector<AudioMemoryStream*> g_streams;

// A null stream gives handle 0, which no slot uses. The first empty slot is reused: with slots 0
// and 2 taken, the new stream goes into slot 1 and gets handle 2.
uint32_t HandleOf(AudioMemoryStream* stream) {
  if (!stream) return 0;
  std::lock_guard<std::mutex> hold(g_streams_lock);
  for (size_t k = 0; k < g_streams.size(); ++k) {
    if (!g_streams[k]) {
      g_streams[k] = stream;
      return static_cast<uint32_t>(k + 1);
    }
  }
  g_streams.push_back(stream);
  return static_cast<uint32_t>(g_streams.size());
}

// The lock covers the lookup, not the use of the stream, so a handle must not be closed while
// another thread is still working with it.
AudioMemoryStream* StreamOf(uint32_t handle) {
  std::lock_guard<std::mutex> hold(g_streams_lock);
  return handle >= 1 && handle <= g_streams.size() ? g_streams[handle - 1] : nullptr;
}

// Looks up and empties the slot under one lock, so of two closes of the same handle only one
// receives the stream to delete.
AudioMemoryStream* TakeStream(uint32_t handle) {
  std::lock_guard<std::mutex> hold(g_streams_lock);
  if (handle < 1 || handle > g_streams.size()) return nullptr;
  AudioMemoryStream* stream = g_streams[handle - 1];
  g_streams[handle - 1] = nullptr;
  return stream;
}

}  // namespace

void audio_files_set_required(bool required) { g_required = required; }

AudioMemoryStream* audio_file_cb_open(const char* name, uint8_t write) {
  if (write) return nullptr;
  zev::kernel::Handle handle = zev::kernel::kInvalidHandleValue;
  // The fatal open logs the name before the disc-error screen.
  if (!file_open(&handle, name, false, g_required)) {
    TITLE_LOG_WARN(audio_log_category(), "audio file '%s' is missing; it is skipped", name);
    return nullptr;
  }
  // Mapped, not read: a sample set's bytes stay in the file cache and its loader keeps them in
  // place, where a read would copy megabytes of music into fresh memory at every start.
  zev::kernel::FileView view;
  const bool mapped = zev::kernel::MapFileView(handle, &view) != 0;
  // Taken before CloseHandle, which could replace the last error.
  const uint32_t status = mapped ? 0 : zev::kernel::GetLastError();
  zev::kernel::CloseHandle(handle);
  // Stream sizes and positions are 32-bit, so 4,294,967,295 bytes is the largest size accepted.
  if (!mapped || view.size > UINT32_MAX) {
    if (mapped) {
      TITLE_LOG_ERROR(audio_log_category(), "audio file '%s' is 4 GB or more; it is refused", name);
    } else {
      TITLE_LOG_ERROR(audio_log_category(), "audio file '%s' cannot be mapped (status %u)", name,
                      status);
      fatal_disc_error_seam();
    }
    return nullptr;
  }
  // Running out of memory gives a null stream, and so handle 0, instead of an exception passing
  // through the engine's callback.
  auto* stream = new (std::nothrow) AudioMemoryStream;
  if (!stream) return nullptr;
  stream->size = static_cast<uint32_t>(view.size);
  stream->data = view.data;
  // The file handle is already closed; this shared owner is what keeps the mapped bytes in place.
  stream->keep = std::move(view.keep);
  return stream;
}

uint32_t audio_file_cb_read(AudioMemoryStream* stream, void* destination, uint32_t count,
                            uint32_t* count_read) {
  // At the end of the data the result is 0 and count_read is left unwritten, so a caller must look
  // at the result first. An empty file gives this on its first read.
  if (!stream || stream->position >= stream->size) return 0;
  // Unsigned throughout: a count of 2^31 or more is no negative number here.
  const uint32_t remaining = stream->size - stream->position;
  // With size 100 and position 90, a request for 32 bytes copies 10, moves to 100 and returns 1;
  // the next read returns 0.
  const uint32_t n = count <= remaining ? count : remaining;
  std::memcpy(destination, stream->data + stream->position, n);
  stream->position += n;
  if (count_read) *count_read = n;
  return 1;
}

uint32_t audio_file_cb_seek(AudioMemoryStream* stream, int64_t offset) {
  if (!stream) return 0;
  // The offset counts from the start of the file and is clamped: in a 100-byte file, -5 goes to 0
  // and 250 goes to 100, both reported as success.
  stream->position = offset < 0 ? 0
                     : offset > static_cast<int64_t>(stream->size)
                         ? stream->size
                         : static_cast<uint32_t>(offset);
  return 1;
}

uint32_t audio_file_cb_write(AudioMemoryStream*, const void*, uint32_t, uint32_t*) { return 0; }

// Deleting the stream drops only its own share of the mapping; bytes handed out by
// audio_file_cb_view last as long as the caller holds its keep.
uint32_t audio_file_cb_close(AudioMemoryStream* stream) {
  if (!stream) return 0;
  delete stream;
  return 1;
}

uint32_t audio_file_cb_size(const AudioMemoryStream* stream) { return stream ? stream->size : 0; }

// keep must not be null. It is set only on success, and the returned pointer is good for as long
// as that owner is held.
const uint8_t* audio_file_cb_view(const AudioMemoryStream* stream,
                                  std::shared_ptr<const void>* keep) {
  if (!stream || !stream->data) return nullptr;
  *keep = stream->keep;
  return stream->data;
}

AudioFileCallbacks audio_memory_file_callbacks() {
  AudioFileCallbacks c;
  c.open = [](const char* path, uint32_t write) {
    return HandleOf(audio_file_cb_open(path, write != 0 ? 1 : 0));
  };
  c.read = [](uint32_t h, void* buffer, uint32_t bytes, uint32_t* bytes_read) {
    return audio_file_cb_read(StreamOf(h), buffer, bytes, bytes_read);
  };
  c.seek = [](uint32_t h, uint32_t low, uint32_t high) {
    // The two halves join into one signed offset, so a high word of all ones makes it negative and
    // the seek goes to the start.
    const auto offset = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    return audio_file_cb_seek(StreamOf(h), offset);
  };
  c.write = [](uint32_t h, const void* buffer, uint32_t bytes) {
    return audio_file_cb_write(StreamOf(h), buffer, bytes, nullptr);
  };
  // Takes the stream out of the table instead of looking it up, so the handle stops resolving
  // before the stream is deleted.
  c.close = [](uint32_t h) { return audio_file_cb_close(TakeStream(h)); };
  c.size = [](uint32_t h) { return audio_file_cb_size(StreamOf(h)); };
  c.view = [](uint32_t h, std::shared_ptr<const void>* keep) {
    return audio_file_cb_view(StreamOf(h), keep);
  };
  return c;
}

uint32_t audio_memory_stream_count() {
  std::lock_guard<std::mutex> hold(g_streams_lock);
  uint32_t n = 0;
  // Counts filled slots, because the vector's size also includes closed ones.
  for (AudioMemoryStream* s : g_streams) n += s ? 1 : 0;
  return n;
}

}  // namespace title
