// The engine's register of loaded sample data sets. Graph ops acquire an entry by (data-set
// name, entry name) and receive a 32-bit handle: bits 0-19 the pool handle of the data set's
// slot, bits 20-31 the entry's index. Data sets are shared and counted: the first acquisition
// loads the file (trying each search path in order, twice), each success adds one reference, and
// the release of the last reference frees the set, closing its streams first.
//
// The table has no lock: one thread at a time (the title's thread) uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audio/base/audio_containers.h"
#include "audio/sources/sample_file.h"

namespace title {

// Results of the table.
inline constexpr uint32_t kResourceOk = 0;
inline constexpr uint32_t kResourceUnknownType = 1;  // also: no slot for a new data set
inline constexpr uint32_t kResourceNoDataSet = 6;
inline constexpr uint32_t kResourceNoEntry = 9;
inline constexpr uint32_t kResourceNullHandle = 10;
inline constexpr uint32_t kResourceTypeUnknown = 255;

inline constexpr uint32_t kSampleHandleIndexShift = 20;
inline constexpr uint32_t kSampleHandleSlotMask = 0xFFFFFu;
inline constexpr uint32_t kSampleHandleMaxIndex = 0xFFFu;

// The streamer side of streamed data sets: a file request per set and a stream per played
// entry. The engine's streamer implements it; with none, streamed entries open no stream.
class SampleStreamService {
 public:
  virtual ~SampleStreamService() = default;
  // A request id, or -1.
  virtual int32_t stream_request_open(const char* file_name) = 0;
  virtual void stream_request_close(int32_t request) = 0;
  // A stream slot over [begin, end) of the request's file, or -1. A looping stream repeats
  // [loop_begin, end); the bytes from begin to loop_begin play once.
  virtual int32_t stream_open(int32_t request, uint32_t begin, uint32_t loop_begin, uint32_t end,
                              bool looping, uint32_t block_bytes) = 0;
  virtual void stream_close(int32_t slot) = 0;
};

// The name hook: given a name, gives the name to use; it may write a full path into `direct`
// (127 characters and a NUL), and a non-empty `direct` asks for that one file.
using AudioNameHook = const char* (*)(const char* name, char* direct);

// What a player needs of one entry: the resolution of a handle or of two names.
struct SampleSource {
  uint32_t type = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t data_size = 0;
  uint32_t frames = 0;
  const uint8_t* data = nullptr;  // null for a streamed entry
  const uint8_t* format = nullptr;
  uint32_t format_bytes = 0;
  bool looping = false;
  int32_t stream = -1;  // the stream slot of a streamed entry
  // Where the entry's data set counts the starts its players refused (null: no set counts them).
  std::atomic<uint32_t>* refused_starts = nullptr;
};

struct ResourceSlot {
  int32_t ref_count = 0;
  SampleResourceFile file;
  uint32_t handle = 0;
  int32_t file_request = -1;
  std::vector<int32_t> streams;
  // Starts of its sounds that the players refused (an unusable data header: the file cut short
  // on disk). The audio thread only counts them; the title's thread says them.
  std::atomic<uint32_t> refused_starts{0};
};

class AudioResourceTable {
 public:
  AudioResourceTable();
  ~AudioResourceTable();
  AudioResourceTable(const AudioResourceTable&) = delete;
  AudioResourceTable& operator=(const AudioResourceTable&) = delete;

  // Appends a directory prefix below the game data root ("game:\sounds\"); a refused or null
  // path is logged and ignored.
  void resource_table_add_search_path(const char* path);
  void set_stream_service(SampleStreamService* service) { streams_ = service; }

  // 0 with *handle set; 1 no slot; 6 no such (or a refused) name; 9 no such entry; or the
  // reader's result. *streamed (may be null) tells whether the set streams. A failed load or
  // lookup leaves nothing loaded that was not loaded before.
  uint32_t resource_table_acquire(const char* file_name, const char* entry_name, uint32_t* handle,
                                  uint8_t* streamed);
  // Drops one reference of the data set of that name: 0, or 6 when none has it.
  uint32_t resource_table_release(const char* data_set_name);
  // Drops one reference of the handle's data set: 0, 10 for 0, 6 when it does not resolve.
  uint32_t audio_resource_release(uint32_t handle);
  // The loaded slot of that data-set name (whole name, case ignored) or, by_path, of that whole
  // file name; null when none.
  ResourceSlot* audio_resource_find(const char* name, bool by_path) const;
  bool audio_resource_contains(const char* name) const;
  // The entry's type, 255 when the set is not loaded or has no such entry (exact name).
  uint32_t resource_entry_type(const char* data_set_name, const char* entry_name) const;
  // The handle's type: 10 for 0, 255 when it does not resolve.
  uint32_t audio_resource_sample_type(uint32_t handle) const;
  // Resolutions into a player's source, opening the entry's stream for a streamed set:
  // 0; 10 for handle 0; 6 no set; 9 no entry; 1 a type no player takes.
  uint32_t resolve_by_handle(uint32_t handle, SampleSource* out);
  uint32_t resolve_by_names(const char* data_set_name, const char* entry_name, SampleSource* out);

  // Records failures (lookups, or starts its players refused) in the data set of that name: true
  // when they hold its first, which the caller says; the rest are only counted, and the count is
  // said once, when the table goes. A set cut short on disk fails every sound of it that loads or
  // plays, and a line each flooded the log.
  bool first_failure_in_set(const char* data_set_name, uint64_t failures = 1);
  // Says the starts each set's players refused since the last call, through
  // first_failure_in_set. The title's thread, once a frame; the table's end says the last ones.
  void report_refused_starts();

  uint32_t loaded_count() const;
  const HandlePool& pool() const { return pool_; }

  static void set_name_hook(AudioNameHook hook);

 private:
  uint32_t Load(ResourceSlot* slot, const char* lookup, bool direct);
  uint32_t OpenSource(ResourceSlot* slot, const SampleResourceEntry& entry, SampleSource* out);
  void DropReference(ResourceSlot* slot);
  void ReportRefusedStarts(ResourceSlot* slot);
  void Free(ResourceSlot* slot);
  ResourceSlot* SlotAt(uint32_t index) const;

  std::vector<char*> search_paths_;
  std::set<std::string> failed_sets_;  // data sets something failed in, as named
  uint64_t unsaid_failures_ = 0;       // failures after each set's first
  HandlePool pool_;
  SampleStreamService* streams_ = nullptr;
};

// Stream read blocks of the entry types (bytes).
// Sized so that 64 streams (ring and output buffers each) fit the 2 MB stream buffer pool.
inline constexpr uint32_t kStreamBlockPcm = 4096;
inline constexpr uint32_t kStreamBlockAdpcm = 4096;
inline constexpr uint32_t kStreamBlockLarge = 8192;  // format word 2 (stereo)
inline constexpr uint32_t kStreamBlockOpus = 4096;

}  // namespace title
