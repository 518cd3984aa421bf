/*
 * Keeps the loaded sample data sets, one reference-counted slot each in a handle pool. An acquire
 * passes the name through the hook, finds or loads the set and returns a handle that joins the
 * slot's bits with the entry's index. Resolving that handle, or a pair of names, fills in a
 * SampleSource for a player and opens a stream if the set's samples are read from its file. The
 * last release closes those streams and frees the set. Failures are logged once per data set and
 * only counted after that.
 */
#include "audio/sources/resource_table.h"

#include <atomic>
#include <cstring>
#include <strings.h>

#include "audio/base/adpcm_format.h"
#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/sources/data_set_names.h"

namespace title {

namespace {

// One hook for the process, shared by all tables; it is atomic so that it can be set while another
// thread acquires.
std::atomic<AudioNameHook> g_name_hook{nullptr};

// Names compare case-insensitively, whole (a stored name keeps at most 32 characters).
bool SameName(const char* a, const char* stored) {
  // The length test comes first so that a 33-character name is refused instead of matching a
  // stored name by its first 32.
  return std::strlen(a) <= kSampleNameBytes && strncasecmp(a, stored, kSampleNameBytes) == 0;
}

bool SameEntryName(const char* a, const char* stored) { return SameName(a, stored); }

// A copy of a string in engine memory.
char* CopyText(const char* text) {
  // The size includes the terminator. The result is null when the allocation fails; otherwise the
  // caller owns it and gives it back with audio_mem_free.
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(audio_mem_alloc(static_cast<uint32_t>(n), 1, false));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Chooses the read size of a stream. OpenSource lets only four types through, so the default case
// stands for the two Opus types, which use one size whatever the format word holds.
uint32_t StreamBlockBytes(const SampleResourceEntry& entry) {
  const bool large = sample_format_word(entry, 8) == 2;
  switch (entry.type) {
    case kSampleTypePcm16: return large ? kStreamBlockLarge : kStreamBlockPcm;
    case kSampleTypeAdpcm: return large ? kStreamBlockLarge : kStreamBlockAdpcm;
    default: return kStreamBlockOpus;
  }
}

}  // namespace

void AudioResourceTable::set_name_hook(AudioNameHook hook) { g_name_hook = hook; }

AudioResourceTable::AudioResourceTable() { handle_pool_init(&pool_); }

// Frees all sets still loaded, whatever their reference counts. Free closes streams through
// streams_, so a stream object given to the table has to outlive it.
AudioResourceTable::~AudioResourceTable() {
  for (uint32_t i = 0; i < pool_.capacity; ++i) {
    if (ResourceSlot* slot = SlotAt(i)) Free(slot);
  }
  AUDIO_ASSERT(pool_.free_count == pool_.capacity, "resource table: slots left in use");
  for (char* path : search_paths_) audio_mem_free(path, false);
  if (unsaid_failures_ > 0) {
    audio_error_printf("%llu more sample lookups or starts failed in the %zu data sets named above",
                       static_cast<unsigned long long>(unsaid_failures_), failed_sets_.size());
  }
}

// Tells whether this is the set's first reported failure, which the caller then logs. Five
// failures in a new set return true and add 4 to the unsaid count; three more later return false
// and add 3. A null name is counted under the empty name.
bool AudioResourceTable::first_failure_in_set(const char* data_set_name, uint64_t failures) {
  if (failures == 0) return false;
  const bool first = failed_sets_.insert(data_set_name ? data_set_name : "").second;
  unsaid_failures_ += first ? failures - 1 : failures;
  return first;
}

void AudioResourceTable::report_refused_starts() {
  for (uint32_t i = 0; i < pool_.capacity; ++i) {
    if (ResourceSlot* slot = SlotAt(i)) ReportRefusedStarts(slot);
  }
}

void AudioResourceTable::ReportRefusedStarts(ResourceSlot* slot) {
  // Players raise this counter through the pointer OpenSource gives them. Reading and zeroing it
  // in one step means that a refusal arriving meanwhile is kept for the next report.
  const uint32_t refused = slot->refused_starts.exchange(0, std::memory_order_relaxed);
  const char* name = slot->file.header.name;
  if (first_failure_in_set(name, refused)) {
    audio_error_printf("sample data set %s: a sound refused at its start, its data header "
                       "unusable (the file cut short on disk?); later failures in it are counted",
                       name);
  }
}

// Null for an index out of range or a free slot, so callers can walk the whole capacity. A set bit
// means free: with 32 slots to a word, index 37 is bit 5 of word 1.
ResourceSlot* AudioResourceTable::SlotAt(uint32_t index) const {
  if (index >= pool_.capacity) return nullptr;
  if (pool_.free_bits[index / HandlePool::kSlotsPerWord] & (1u << (index % 32))) return nullptr;
  return static_cast<ResourceSlot*>(pool_.entries[index].record);
}

// Paths are tried in the order they were added. The table keeps its own copy, so the caller's
// string may go away afterwards.
void AudioResourceTable::resource_table_add_search_path(const char* path) {
  if (!path) return;
  if (const char* fault = data_set_path_fault(path); *fault) {
    audio_error_printf("sample search path %s refused: %s", path, fault);
    return;
  }
  if (char* copy = CopyText(path)) search_paths_.push_back(copy);
}

// Scans the slots in order and returns the first match, ignoring case. A set reached by a direct
// path is compared by its file name, the others by the name in the data header. No reference is
// taken.
ResourceSlot* AudioResourceTable::audio_resource_find(const char* name, bool by_path) const {
  if (!name) return nullptr;
  for (uint32_t i = 0; i < pool_.capacity; ++i) {
    ResourceSlot* slot = SlotAt(i);
    if (!slot) continue;
    if (by_path) {
      if (slot->file.file_name && strcasecmp(name, slot->file.file_name) == 0) return slot;
    } else if (SameName(name, slot->file.header.name)) {
      return slot;
    }
  }
  return nullptr;
}

bool AudioResourceTable::audio_resource_contains(const char* name) const {
  return audio_resource_find(name, false) != nullptr;
}

uint32_t AudioResourceTable::loaded_count() const {
  return static_cast<uint32_t>(pool_.capacity - pool_.free_count);
}

// Fills the slot's file from disk and returns the load status. A direct path is tried once, as
// given; a bare name is tried under the search paths. On failure the slot stays the caller's to
// free.
uint32_t AudioResourceTable::Load(ResourceSlot* slot, const char* lookup, bool direct) {
  DataSetReader reader;
  const char* fault = "";
  if (direct) {
    fault = data_set_path_fault(lookup);
    // The extension counts towards the limit: if it had 4 characters, a direct path could have at
    // most 123.
    if (*fault == 0 && std::strlen(lookup) + std::strlen(kSampleFileExtension) > kDataSetNameMax) {
      fault = "a file name over 127 characters";
    }
    if (*fault) {
      audio_error_printf("sample data set %s refused: %s", lookup, fault);
      return kResourceNoDataSet;
    }
    sample_resource_init(&slot->file, lookup);
    reader_record_init(&reader, &slot->file);
    const uint32_t status = audio_file_reader_load(&reader);
    if (status == kSampleLoadNoFile) audio_error_printf("sample data set %s not found", lookup);
    return status;
  }
  if (const char* bare = data_set_bare_name_fault(lookup); *bare) {
    audio_error_printf("sample data set %s refused: %s", lookup, bare);
    return kResourceNoDataSet;
  }
  // The list of paths is gone through twice before the set is reported as not found.
  for (int round = 0; round < 2; ++round) {
    for (const char* path : search_paths_) {
      const std::string file = data_set_file_name(path, lookup, &fault);
      if (*fault) {
        audio_error_printf("sample data set %s under %s refused: %s", lookup, path, fault);
        return kResourceNoDataSet;
      }
      sample_resource_init(&slot->file, file.c_str());
      reader_record_init(&reader, &slot->file);
      const uint32_t status = audio_file_reader_load(&reader);
      // Only a missing file moves the search on. A file that exists but fails to load ends it, so
      // a later path cannot hide the failure.
      if (status != kSampleLoadNoFile) return status;
    }
  }
  audio_error_printf("sample data set %s not found on any search path", lookup);
  return kResourceNoDataSet;
}

// Returns a handle to one entry and adds a reference to its set, loading the set if needed. The
// handle is 0 on each failure, and a failed call leaves the reference counts as they were.
uint32_t AudioResourceTable::resource_table_acquire(const char* file_name, const char* entry_name,
                                                    uint32_t* handle, uint8_t* streamed) {
  *handle = 0;
  if (!file_name || !entry_name) return kResourceNoDataSet;
  const char* lookup = file_name;
  char direct[kDataSetNameMax + 1] = {};
  if (AudioNameHook hook = g_name_hook.load()) {
    // The hook can return another name or write a direct path into the buffer. A written path
    // wins, even if the hook returned null; null with an empty buffer refuses the name.
    lookup = hook(file_name, direct);
    // Ends the path even if the hook filled the whole buffer.
    direct[kDataSetNameMax] = 0;
    if (direct[0]) lookup = direct;
    if (!lookup) return kResourceNoDataSet;
  }
  const bool by_path = direct[0] != 0;
  ResourceSlot* slot = audio_resource_find(lookup, by_path);
  bool fresh = false;
  if (!slot) {
    slot = new ResourceSlot;
    slot->handle = handle_pool_alloc(&pool_, slot);
    // A handle's bits outside the slot mask must be clear, because the entry index is put there
    // below.
    if (slot->handle == 0 || (slot->handle & ~kSampleHandleSlotMask) != 0) {
      audio_error_printf("sample data set %s (entry %s): no slot", lookup, entry_name);
      if (slot->handle) handle_pool_release(&pool_, slot->handle & kHandleSlotMask);
      delete slot;
      return kResourceUnknownType;
    }
    const uint32_t status = Load(slot, lookup, by_path);
    if (status != kSampleLoadOk) {
      // Nothing has taken a reference yet, so Free is called directly instead of DropReference.
      Free(slot);
      return status;
    }
    if (slot->file.header.entries_only && streams_) {
      // The file is opened once per set, and the streams of all its entries read through this one
      // request.
      slot->file_request = streams_->stream_request_open(slot->file.file_name);
    }
    fresh = true;
  }
  const std::vector<SampleResourceEntry*>& entries = slot->file.entries;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (!SameEntryName(entry_name, entries[i]->name)) continue;
    if (i > kSampleHandleMaxIndex) {
      audio_error_printf("sample data set %s: entry %s has index %u, past what a handle names",
                         lookup, entry_name, i);
      break;
    }
    ++slot->ref_count;
    *handle = slot->handle | (i << kSampleHandleIndexShift);
    if (streamed) *streamed = slot->file.header.entries_only == 1 ? 1 : 0;
    return kResourceOk;
  }
  audio_debug_printf("sample data set %s has no entry %s", lookup, entry_name);
  // A set loaded only for this call goes again; one that was already loaded keeps its other users'
  // references.
  if (fresh) Free(slot);
  return kResourceNoEntry;
}

// Takes down a slot whatever its reference count, also one whose load failed halfway. The pointer
// is dead afterwards.
void AudioResourceTable::Free(ResourceSlot* slot) {
  ReportRefusedStarts(slot);  // no player of the set is left to refuse more
  if (streams_) {
    // Streams first: their queued reads end before the file they read goes.
    for (int32_t stream : slot->streams) streams_->stream_close(stream);
    if (slot->file_request != -1) streams_->stream_request_close(slot->file_request);
  }
  slot->streams.clear();
  slot->file_request = -1;
  sample_resource_release(&slot->file);
  audio_mem_free(slot->file.file_name, false);
  slot->file.file_name = nullptr;
  // Copied out because the slot is deleted before its place in the pool is given back.
  const uint32_t handle = slot->handle;
  delete slot;
  if (handle) handle_pool_release(&pool_, static_cast<uint16_t>(handle & kHandleSlotMask));
}

// The slot may be gone when this returns. After two acquires the first release leaves a count of 1
// and the second frees the set.
void AudioResourceTable::DropReference(ResourceSlot* slot) {
  if (--slot->ref_count <= 0) Free(slot);
}

uint32_t AudioResourceTable::resource_table_release(const char* data_set_name) {
  ResourceSlot* slot = audio_resource_find(data_set_name, false);
  if (!slot) return kResourceNoDataSet;
  DropReference(slot);
  return kResourceOk;
}

// References belong to the set, not to the entry: handles to entries 0 and 5 of one set lower the
// same count, and the index bits are ignored here.
uint32_t AudioResourceTable::audio_resource_release(uint32_t handle) {
  if (handle == 0) return kResourceNullHandle;
  auto* slot = static_cast<ResourceSlot*>(
      handle_pool_lookup(&pool_, handle & kSampleHandleSlotMask));
  if (!slot) {
    audio_error_printf("sample handle 0x%08x does not resolve", handle);
    return kResourceNoDataSet;
  }
  DropReference(slot);
  return kResourceOk;
}

// Entry names must match exactly here, case included, whereas resolve_by_names ignores case.
uint32_t AudioResourceTable::resource_entry_type(const char* data_set_name,
                                                 const char* entry_name) const {
  const ResourceSlot* slot = audio_resource_find(data_set_name, false);
  if (!slot || !entry_name) return kResourceTypeUnknown;
  for (const SampleResourceEntry* entry : slot->file.entries) {
    if (std::strcmp(entry->name, entry_name) == 0) return entry->type;
  }
  return kResourceTypeUnknown;
}

uint32_t AudioResourceTable::audio_resource_sample_type(uint32_t handle) const {
  if (handle == 0) return kResourceNullHandle;
  auto* slot = static_cast<ResourceSlot*>(
      handle_pool_lookup(&pool_, handle & kSampleHandleSlotMask));
  const uint32_t index = handle >> kSampleHandleIndexShift;
  // The index comes from the handle's upper bits and is checked against this set's own entry count
  // before it is used.
  if (!slot || index >= slot->file.entries.size()) {
    audio_error_printf("sample handle 0x%08x (entry %u) does not resolve", handle, index);
    return kResourceTypeUnknown;
  }
  return slot->file.entries[index]->type;
}

// Describes the entry for a player. The source borrows from the slot (refused_starts points
// straight into it), so it must not be used after the set is freed. An unknown type returns before
// *out is written.
uint32_t AudioResourceTable::OpenSource(ResourceSlot* slot, const SampleResourceEntry& entry,
                                        SampleSource* out) {
  switch (entry.type) {
    case kSampleTypePcm16: case kSampleTypeAdpcm: case kSampleTypeOpus: case kSampleTypeOpusAlt:
      break;
    default:
      AUDIO_ASSERT(false, "resource table: an entry type no player takes");
      audio_error_printf("entry %s has type %u, which no player takes", entry.name, entry.type);
      return kResourceUnknownType;
  }
  SampleSource source;
  source.type = entry.type;
  source.channels = sample_entry_channels(entry);
  source.rate = sample_entry_rate(entry);
  source.data_size = entry.data_size;
  source.frames = sample_format_word(entry, 4);
  source.data = entry.samples;
  source.format = entry.format;
  source.format_bytes = entry.format_bytes;
  source.looping = sample_entry_looping(entry);
  source.refused_starts = &slot->refused_starts;
  if (slot->file_request != -1 && streams_) {
    // An ADPCM stream starts with the data header, which the cursor's first fetch reads; its
    // loop repeats the blocks only.
    const uint32_t header = entry.type == kSampleTypeAdpcm ? kAdpcmHeaderBytes : 0;
    // The three positions are the start of the first read, the point a loop returns to, and the
    // end. For data at 4096 with 1000 bytes they are 4096, 4096 plus the header, and 5096.
    source.stream = streams_->stream_open(slot->file_request, entry.data_offset,
                                          entry.data_offset + header,
                                          entry.data_offset + entry.data_size, source.looping,
                                          StreamBlockBytes(entry));
    if (source.stream == -1) {
      AUDIO_FATAL("entry %s: no stream could be opened", entry.name);
    } else {
      // Each resolve opens a stream of its own, which the slot keeps until Free closes it.
      slot->streams.push_back(source.stream);
    }
  }
  *out = source;
  return kResourceOk;
}

// Takes no reference: the handle's own acquire has to keep the set loaded for as long as the
// source is used.
uint32_t AudioResourceTable::resolve_by_handle(uint32_t handle, SampleSource* out) {
  if (handle == 0) return kResourceNullHandle;
  auto* slot = static_cast<ResourceSlot*>(
      handle_pool_lookup(&pool_, handle & kSampleHandleSlotMask));
  const uint32_t index = handle >> kSampleHandleIndexShift;
  if (!slot || index >= slot->file.entries.size()) return kResourceNoDataSet;
  return OpenSource(slot, *slot->file.entries[index], out);
}

// Finds only sets that are already loaded, by the name in their header, and loads nothing. A null
// entry name gives kResourceNoEntry.
uint32_t AudioResourceTable::resolve_by_names(const char* data_set_name, const char* entry_name,
                                              SampleSource* out) {
  ResourceSlot* slot = audio_resource_find(data_set_name, false);
  if (!slot) return kResourceNoDataSet;
  for (const SampleResourceEntry* entry : slot->file.entries) {
    if (entry_name && SameEntryName(entry_name, entry->name)) return OpenSource(slot, *entry, out);
  }
  return kResourceNoEntry;
}

}  // namespace title
