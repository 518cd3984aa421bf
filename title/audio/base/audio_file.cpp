/*
 * Sends each file operation either to a registered callback or to the kernel file service. The
 * choice is made anew in every call and for that one callback, so a registered set must cover the
 * operations used on a file, or a handle from one side reaches the other. The two sides also mark
 * a closed file differently: 0 for callbacks, kAudioFileClosedSystem for the system.
 */
#include "audio/base/audio_file.h"

#include <mutex>

#include "audio/base/audio_diag.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/threads.h"  // CloseHandle

namespace title {

namespace {

// Guards only the copying of g_callbacks. Operations call through their own copy after the lock is
// released, so a callback may itself use this layer without deadlock.
std::mutex g_callbacks_lock;
AudioFileCallbacks g_callbacks;

bool SystemPath(const AudioFile& file, const void* callback) {
  return !file.use_callbacks || callback == nullptr;
}

}  // namespace

void audio_file_set_callbacks(const AudioFileCallbacks& callbacks) {
  std::lock_guard<std::mutex> hold(g_callbacks_lock);
  g_callbacks = callbacks;
}

AudioFileCallbacks audio_file_callbacks() {
  std::lock_guard<std::mutex> hold(g_callbacks_lock);
  return g_callbacks;
}

uint32_t audio_file_open(AudioFile* file, const char* path, bool write) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  if (!SystemPath(*file, reinterpret_cast<const void*>(cb.open))) {
    file->handle = cb.open(path, write ? 1 : 0);
    return file->handle != 0 ? 1 : 0;
  }
  if (write) {
    // The console file service never writes the game data.
    audio_error_printf("audio file: %s cannot be opened for writing", path);
    // Marks the file closed, so a later close on the system path returns 0 without passing on a
    // handle.
    file->handle = kAudioFileClosedSystem;
    return 0;
  }
  using namespace zev::kernel;
  file->handle = CreateFile(path, kGenericRead, 0, nullptr, kOpenExisting, 0, kNullHandle);
  return file->handle != kInvalidHandleValue ? 1 : 0;
}

uint32_t audio_file_read(AudioFile* file, void* buffer, uint32_t bytes, uint32_t* bytes_read) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  // Starts at 0, so a callback that fails without setting the count reports no bytes.
  uint32_t got = 0;
  uint32_t ok = 0;
  if (!SystemPath(*file, reinterpret_cast<const void*>(cb.read))) {
    ok = cb.read(file->handle, buffer, bytes, &got);
  } else {
    ok = zev::kernel::ReadFile(file->handle, buffer, bytes, &got, nullptr) != 0 ? 1 : 0;
  }
  if (bytes_read) *bytes_read = got;
  // A short read fails whether or not the caller asked for the count (which it then holds): a
  // caller that reads a whole record never takes part of one for all of it.
  return ok && got == bytes ? 1 : 0;
}

uint32_t audio_file_seek(AudioFile* file, uint32_t offset_low, uint32_t offset_high) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  if (!SystemPath(*file, reinterpret_cast<const void*>(cb.seek))) {
    return cb.seek(file->handle, offset_low, offset_high) != 0 ? 1 : 0;
  }
  // The streamer reads its files out of order, from the start of the file each time.
  if (offset_high != 0) {
    audio_error_printf("audio file: no seek past 4 GB on the system path");
    return 0;
  }
  // The high word makes the distance a 64-bit pair under the Win32 convention, so an offset such
  // as 0x90000000 is not taken as negative although the low word is passed signed.
  int32_t high = 0;
  return zev::kernel::SetFilePointer(file->handle, static_cast<int32_t>(offset_low), &high,
                                     zev::kernel::kFileBegin) != zev::kernel::kInvalidSetFilePointer
             ? 1
             : 0;
}

uint32_t audio_file_write(AudioFile* file, const void* buffer, uint32_t bytes) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  if (!SystemPath(*file, reinterpret_cast<const void*>(cb.write))) {
    return cb.write(file->handle, buffer, bytes) != 0 ? 1 : 0;
  }
  // The system path has no writing; it fails here without a log line.
  return 0;
}

uint32_t audio_file_close(AudioFile* file) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  // Unlocking comes first, while the handle is still open. The flag is cleared before the call, so
  // the callback sees the file as unlocked.
  if (file->locked && cb.unlock) {
    file->locked = 0;
    cb.unlock(file);
  }
  if (!SystemPath(*file, reinterpret_cast<const void*>(cb.close))) {
    // Closing a callback file that is not open counts as success, whereas the system path below
    // gives 0 for one already closed.
    if (file->handle == 0) return 1;
    const uint32_t result = cb.close(file->handle);
    // Cleared whatever the callback returned, so a second close does not pass the same handle
    // again. The result itself is handed on as it is, not reduced to 0 or 1.
    file->handle = 0;
    return result;
  }
  if (file->handle == kAudioFileClosedSystem) return 0;
  const int32_t closed = zev::kernel::CloseHandle(file->handle);
  file->handle = kAudioFileClosedSystem;
  return closed == 1 ? 1 : 0;
}

uint32_t audio_file_get_size(AudioFile* file) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  if (!SystemPath(*file, reinterpret_cast<const void*>(cb.size))) return cb.size(file->handle);
  const uint32_t size = zev::kernel::GetFileSize(file->handle, nullptr);
  // A caller cannot tell an empty file from a failure: both give 0.
  return size == zev::kernel::kInvalidFileSize ? 0 : size;
}

AudioFileView audio_file_view(AudioFile* file) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  AudioFileView view;
  if (SystemPath(*file, reinterpret_cast<const void*>(cb.view)) || file->handle == 0) return view;
  view.bytes = cb.view(file->handle, &view.keep);
  // A view needs the size callback too; without one the size is 0 and the view is dropped below.
  view.size = view.bytes && cb.size ? cb.size(file->handle) : 0;
  // Bytes nothing keeps would go with the close: a loader could not hold them.
  if (view.size == 0 || !view.keep) view = AudioFileView{};
  return view;
}

void audio_file_lock(AudioFile* file) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  if (!cb.lock) return;
  // Taken whenever a lock callback is registered; use_callbacks is not consulted. The flag set
  // next is what makes close release the lock.
  cb.lock(file->handle);
  file->locked = 1;
}

void audio_file_unlock(AudioFile* file) {
  const AudioFileCallbacks cb = audio_file_callbacks();
  if (!cb.unlock) return;
  file->locked = 0;
  // Receives the AudioFile itself, unlike the lock callback, which gets the handle. It is called
  // even when the file was not marked locked.
  cb.unlock(file);
}

}  // namespace title
