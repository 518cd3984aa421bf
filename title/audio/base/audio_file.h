// The engine's file layer: every file the engine touches goes through these operations, which
// call the file callbacks the title registered (when registered and the file allows them) and
// otherwise the console's file service, which confines names to the game data (a name with
// "..", an absolute path or another device fails with 0 and a log line).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace title {

struct AudioFileCallbacks {
  uint32_t (*open)(const char* path, uint32_t write) = nullptr;  // handle, 0 on failure
  uint32_t (*read)(uint32_t handle, void* buffer, uint32_t bytes, uint32_t* bytes_read) = nullptr;
  uint32_t (*seek)(uint32_t handle, uint32_t offset_low, uint32_t offset_high) = nullptr;
  uint32_t (*write)(uint32_t handle, const void* buffer, uint32_t bytes) = nullptr;
  uint32_t (*close)(uint32_t handle) = nullptr;
  uint32_t (*size)(uint32_t handle) = nullptr;
  void (*lock)(uint32_t handle) = nullptr;
  void (*unlock)(void* file) = nullptr;
  // The whole file's bytes where the callbacks hold them in memory (null where they do not);
  // `keep` holds them past the close.
  const uint8_t* (*view)(uint32_t handle, std::shared_ptr<const void>* keep) = nullptr;
};

// Registered before the engine starts; read by every operation.
void audio_file_set_callbacks(const AudioFileCallbacks& callbacks);
AudioFileCallbacks audio_file_callbacks();

inline constexpr uint32_t kAudioFileClosedSystem = 0xFFFFFFFFu;

struct AudioFile {
  uint32_t handle = kAudioFileClosedSystem;  // callback path: 0 = not open
  uint32_t reserved = 0;
  uint8_t use_callbacks = 1;
  uint8_t locked = 0;
};

// Each gives 1 on success, 0 on failure.
uint32_t audio_file_open(AudioFile* file, const char* path, bool write);
// bytes_read (may be null) receives the count; success needs exactly `bytes` (a short read gives
// 0 with the short count delivered).
uint32_t audio_file_read(AudioFile* file, void* buffer, uint32_t bytes, uint32_t* bytes_read);
// The callback's own result is passed on (a callback seek can fail too).
uint32_t audio_file_seek(AudioFile* file, uint32_t offset_low, uint32_t offset_high);
uint32_t audio_file_write(AudioFile* file, const void* buffer, uint32_t bytes);
uint32_t audio_file_close(AudioFile* file);
// The size, or 0 when it cannot be had (never the failure marker as a size).
uint32_t audio_file_get_size(AudioFile* file);
void audio_file_lock(AudioFile* file);
void audio_file_unlock(AudioFile* file);

// A file's bytes readable in place, from the file's start to its end, while `keep` lives (past
// the file's close): what the view callback gives. Empty on the system path, for callbacks
// without a view or whose view nothing keeps, and for an empty file: then the file is only read.
struct AudioFileView {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  std::shared_ptr<const void> keep;
};
AudioFileView audio_file_view(AudioFile* file);

}  // namespace title
