/*
 * Loads a sample data set, a file of one header followed by tagged chunks with big-endian words,
 * into a SampleResourceFile. audio_file_reader_load opens and measures the file, then Walk reads
 * the header and hands each chunk to the function for its tag: descriptions append entries, and
 * data chunks fill those entries in the same order. The reader's consumed count runs alongside the
 * file position, so code that moves one must move the other. Samples lie in the file's own bytes,
 * in one block shared by the compressed entries, or in a block per entry, and
 * sample_resource_release tells these apart. A failed load releases the entries built so far.
 */
#include "audio/sources/sample_file.h"

#include <cstring>
#include <new>

#include "audio/base/adpcm_format.h"
#include "audio/base/audio_diag.h"
#include "audio/base/audio_file.h"
#include "audio/base/audio_memory.h"
#include "audio/sources/opus_format.h"
#include "runtime/base/big_endian.h"

namespace title {

namespace {

const char* NameOf(const SampleResourceFile* file) {
  return file && file->file_name ? file->file_name : "(unnamed data set)";
}

// The format block bytes of a type; 0 for a type the players do not take.
uint32_t FormatBytes(uint32_t type, uint32_t chunk_size) {
  switch (type) {
    case 0: case kSampleTypePcm16: return kPcmFormatBytes;
    case kSampleTypeAdpcm: return kAdpcmFormatBytes;
    // The seek table makes this block vary in size, so it is whatever the chunk holds after its
    // two headers. The caller has already checked that the chunk covers both, so the subtraction
    // cannot wrap; a chunk with nothing left gives 0 and is refused like an unplayed type.
    case kSampleTypeOpus: case kSampleTypeOpusAlt:
      return chunk_size - kChunkHeaderBytes - kSampleEntryHeaderBytes;
    default: return 0;
  }
}

bool IsOpus(const SampleResourceEntry& entry) {
  return entry.type == kSampleTypeOpus || entry.type == kSampleTypeOpusAlt;
}

// owns_samples: the samples are a block of the entry's own (not in the shared block or the file).
void FreeEntry(SampleResourceEntry* entry, bool owns_samples) {
  audio_mem_free(entry->format, false);
  if (owns_samples) audio_mem_free(const_cast<uint8_t*>(entry->samples), IsOpus(*entry));
  // The entry was built by placement new in memory from audio_mem_alloc, so it is destroyed by
  // hand and its memory returned separately; delete would not match.
  entry->~SampleResourceEntry();
  audio_mem_free(entry, false);
}

// The ADPCM data an in-memory entry holds must cover its stated length with valid blocks.
const char* AdpcmFault(const SampleResourceEntry& entry) {
  if (entry.data_size < kAdpcmHeaderBytes) return "ADPCM data shorter than their header";
  // These two words are little-endian, unlike those of the chunks around them. The size test above
  // has to come first, as it makes both readable.
  const uint32_t start = load_le32(entry.samples);
  const uint32_t end = load_le32(entry.samples + 4);
  const uint32_t channels = sample_entry_channels(entry);
  if (end == 0) return "ADPCM length 0";
  if (start < kAdpcmHeaderBytes || start > entry.data_size) return "ADPCM data start past the data";
  // The length counts samples of all channels together, so a block row holds kAdpcmBlockSamples
  // per channel. With 2 channels, a length of 2 * kAdpcmBlockSamples + 1 rounds up to 2 rows,
  // which is 4 blocks. sample_data_fault has already limited channels to 1 or 2, so the division
  // is never by zero, and 64 bits keep a huge length from wrapping past the size test.
  const uint64_t per_block = uint64_t{kAdpcmBlockSamples} * channels;
  const uint64_t blocks = (uint64_t{end} + per_block - 1) / per_block;
  const uint64_t bytes = blocks * kAdpcmBlockBytes * channels;
  if (start + bytes > entry.data_size) return "ADPCM length past the data";
  // Blocks of all channels have the same size and follow one another, so one stride visits each
  // header.
  for (uint64_t b = 0; b < blocks * channels; ++b) {
    if (adpcm_header_predictor(entry.samples[start + b * kAdpcmBlockBytes]) >= kAdpcmPredictors) {
      return "ADPCM predictor above 4";
    }
  }
  return "";
}

// Every record of a compressed entry lies inside it, and the seek table covers the entry.
const char* OpusFault(const SampleResourceEntry& entry) {
  if (entry.format_bytes < kOpusFormatSeekTable) return "compressed format block too short";
  const uint32_t frames = sample_format_word(entry, kOpusFormatFrames);
  // One seek entry per started kOpusSeekFrame frames: kOpusSeekFrame + 1 frames need 2 entries, of
  // 4 bytes each.
  const uint32_t needed = (frames + kOpusSeekFrame - 1) / kOpusSeekFrame;
  if ((entry.format_bytes - kOpusFormatSeekTable) / 4 < needed) return "short seek table";
  // Walks the records from header to header. The header must fit before its length is read, and
  // the whole record must fit before the step, so the walk ends exactly at data_size. A back
  // distance larger than the current offset would lead to before the entry's first byte.
  uint64_t at = 0;
  while (at < entry.data_size) {
    if (at + kOpusRecordHeaderBytes > entry.data_size) return "a compressed record past its entry";
    const uint8_t* r = entry.samples + at;
    const uint32_t length = zev::load_be16(r + 6);
    const uint32_t back = zev::load_be16(r + 4);
    if (at + kOpusRecordHeaderBytes + length > entry.data_size || back > at) {
      return "a compressed record past its entry";
    }
    at += kOpusRecordHeaderBytes + length;
  }
  for (uint32_t i = 0; i < needed; ++i) {
    if (sample_format_word(entry, kOpusFormatSeekTable + 4 * i) >= entry.data_size) {
      return "a seek table entry past the records";
    }
  }
  return "";
}

// A copied load: the entry's samples read into the shared block (types 8, 9) or a block of
// their own.
bool ReadOwnBlock(SampleResourceFile* set, SampleResourceEntry* entry, AudioFile* file,
                  uint32_t body) {
  uint8_t* samples = nullptr;
  if (IsOpus(*entry)) {
    // total_data_size has two uses. While descriptions are read it sums the compressed sizes; here
    // that sum sizes the block, and the field restarts at 0 as the fill position. With
    // descriptions of 3000 and 5000 bytes read first, the block is 8000 bytes, the first entry
    // starts at 0 and the second at 3000.
    if (!set->shared_block) {
      set->shared_block = static_cast<uint8_t*>(audio_mem_alloc(set->total_data_size, 128, true));
      set->total_data_size = 0;
    }
    samples = set->shared_block ? set->shared_block + set->total_data_size : nullptr;
    set->total_data_size += body;
  } else {
    samples = static_cast<uint8_t*>(audio_mem_alloc(body, 128, false));
  }
  // Stored before the read, so that when the read fails, releasing the set still finds and frees
  // this block.
  entry->samples = samples;
  if (!samples) {
    audio_error_printf("%s: entry %s: no memory for %u bytes", NameOf(set), entry->name, body);
    return false;
  }
  if (!audio_file_read(file, samples, body, nullptr)) {
    audio_error_printf("%s: entry %s: sample data cut short", NameOf(set), entry->name);
    return false;
  }
  return true;
}

}  // namespace

// Reads a big-endian word of the format block, or 0 when the block is absent or too short. The
// accessors below build on this, so a missing field shows up as 0 channels or a rate of 0 and not
// as a read past the block.
uint32_t sample_format_word(const SampleResourceEntry& entry, uint32_t offset) {
  return entry.format && offset + 4 <= entry.format_bytes ? zev::load_be32(entry.format + offset) : 0;
}

uint8_t sample_format_byte(const SampleResourceEntry& entry, uint32_t offset) {
  return entry.format && offset < entry.format_bytes ? entry.format[offset] : 0;
}

// Only the low byte of the word counts: 0x00000102 gives 2 channels.
uint32_t sample_entry_channels(const SampleResourceEntry& entry) {
  return sample_format_word(entry, 8) & 0xFF;
}

uint32_t sample_entry_rate(const SampleResourceEntry& entry) {
  return sample_format_word(entry, 0);
}

bool sample_entry_looping(const SampleResourceEntry& entry) {
  switch (entry.type) {
    case kSampleTypePcm16: return sample_format_byte(entry, 16) == kPcmLoopByte;
    // The upper half of the word decides: 0x00010000 loops, 0x0000FFFF does not.
    case kSampleTypeAdpcm: return (sample_format_word(entry, 12) >> 16) != 0;
    case kSampleTypeOpus: case kSampleTypeOpusAlt: return sample_format_byte(entry, 24) == 255;
    default: return false;
  }
}

// Checks an entry's samples against its format block and returns a text that the loader logs,
// refusing the entry when the text is not empty. The channel test comes first in each case because
// the sizes below are divided by the channel count.
const char* sample_data_fault(const SampleResourceEntry& entry) {
  if (!entry.samples) return "no sample data";
  const uint32_t channels = sample_entry_channels(entry);
  switch (entry.type) {
    case kSampleTypePcm16:
      if (channels != 1 && channels != 2) return "channel count not 1 or 2";
      // A frame is 2 bytes per channel, so 4098 bytes pass as mono but not as stereo, where 2
      // bytes are left over.
      if (entry.data_size == 0 || entry.data_size % (2 * channels) != 0) {
        return "PCM size not a whole number of frames";
      }
      return "";
    case kSampleTypeAdpcm:
      if (channels != 1 && channels != 2) return "channel count not 1 or 2";
      return AdpcmFault(entry);
    case kSampleTypeOpus: case kSampleTypeOpusAlt:
      if (channels != 1 && channels != 2) return "channel count not 1 or 2";
      return OpusFault(entry);
    default:
      return "";
  }
}

// Sets the record's file name to a copy of its own, adding the extension unless the name already
// ends in it with the same case. A null name or a failed allocation leaves the old name in place.
void sample_resource_name(SampleResourceFile* file, const char* file_name) {
  if (!file_name) return;
  const size_t n = std::strlen(file_name);
  const size_t e = std::strlen(kSampleFileExtension);
  const bool ends = n >= e && std::strcmp(file_name + n - e, kSampleFileExtension) == 0;
  const size_t bytes = n + 1 + (ends ? 0 : e);
  auto* copy = static_cast<char*>(audio_mem_alloc(static_cast<uint32_t>(bytes), 1, false));
  if (!copy) return;
  std::memcpy(copy, file_name, n);
  if (!ends) std::memcpy(copy + n, kSampleFileExtension, e);
  copy[bytes - 1] = 0;
  // Freed only after the copy is made, so file_name may point at the record's current name.
  audio_mem_free(file->file_name, false);
  file->file_name = copy;
}

// Empties a record and names it for a new load. The old name is freed before the new one is
// copied, so file_name must not point at the record's own name. After a null name the record has
// none, and audio_file_reader_load refuses it.
void sample_resource_init(SampleResourceFile* file, const char* file_name) {
  sample_resource_release(file);
  audio_mem_free(file->file_name, false);
  file->file_name = nullptr;
  file->header = SampleFileHeader{};
  sample_resource_name(file, file_name);
}

// Frees the entries and their sample storage but keeps the name and the header.
void sample_resource_release(SampleResourceFile* file) {
  for (SampleResourceEntry* entry : file->entries) {
    // An entry owns its samples only when they are neither in the file's bytes nor in the shared
    // block. Both members serve as the marks for that, so they are cleared only after the loop;
    // clearing them earlier would free pointers into the middle of a block.
    const bool shared = IsOpus(*entry) && file->shared_block != nullptr;
    FreeEntry(entry, !file->file_bytes && !shared);
  }
  file->entries.clear();
  file->entries.shrink_to_fit();
  audio_mem_free(file->shared_block, true);
  file->shared_block = nullptr;
  file->total_data_size = 0;
  file->file_bytes.reset();
}

// Puts the reader back to its defaults, so a kind set before this call is lost. The reader only
// borrows the record.
void reader_record_init(DataSetReader* reader, SampleResourceFile* file) {
  *reader = DataSetReader{};
  reader->file = file;
}

// Reads one description chunk, whose tag and size Walk has already consumed; chunk_size still
// includes them. The entry belongs to this function until it is pushed onto the set, so each
// failure before that frees it here. Returns 1, or 0 after logging the reason.
uint32_t sample_entry_chunk_read(DataSetReader* reader, AudioFile* file, uint32_t chunk_size) {
  SampleResourceFile* set = reader->file;
  if (chunk_size < kChunkHeaderBytes + kSampleEntryHeaderBytes) {
    audio_error_printf("%s: description chunk of %u bytes is shorter than its header",
                       NameOf(set), chunk_size);
    return 0;
  }
  void* place = audio_mem_alloc(sizeof(SampleResourceEntry), 1, false);
  if (!place) {
    audio_error_printf("%s: no memory for an entry", NameOf(set));
    return 0;
  }
  auto* entry = new (place) SampleResourceEntry;
  entry->chunk_size = chunk_size;
  uint8_t head[kSampleEntryHeaderBytes];
  if (!audio_file_read(file, head, sizeof head, nullptr)) {
    audio_error_printf("%s: description cut short", NameOf(set));
    FreeEntry(entry, true);
    return 0;
  }
  reader->consumed += sizeof head;
  entry->type = zev::load_be32(head);
  std::memcpy(entry->name, head + 4, kSampleNameBytes);
  entry->data_offset = zev::load_be32(head + 36);
  entry->data_size = zev::load_be32(head + 40);
  entry->word44 = zev::load_be32(head + 44);
  entry->flags = zev::load_be32(head + 48);
  const uint32_t format_bytes = FormatBytes(entry->type, chunk_size);
  if (format_bytes == 0) {
    audio_error_printf("%s: entry %s has type %u, which is not played", NameOf(set), entry->name,
                       entry->type);
    FreeEntry(entry, true);
    return 0;
  }
  // Catches PCM and ADPCM chunks with missing or extra bytes. For compressed types the size was
  // derived from the chunk itself, so this always matches, and their minimum is tested later in
  // OpusFault.
  if (chunk_size - kChunkHeaderBytes - kSampleEntryHeaderBytes != format_bytes) {
    audio_error_printf("%s: entry %s: description chunk of %u bytes, type %u needs %u",
                       NameOf(set), entry->name, chunk_size, entry->type,
                       format_bytes + kChunkHeaderBytes + kSampleEntryHeaderBytes);
    FreeEntry(entry, true);
    return 0;
  }
  entry->format = static_cast<uint8_t*>(audio_mem_alloc(format_bytes, 1, false));
  entry->format_bytes = format_bytes;
  if (!entry->format || !audio_file_read(file, entry->format, format_bytes, nullptr)) {
    audio_error_printf("%s: entry %s: format block cut short", NameOf(set), entry->name);
    FreeEntry(entry, true);
    return 0;
  }
  reader->consumed += format_bytes;
  if (IsOpus(*entry)) {
    if (format_bytes != kOpusFormatBytes) entry->flags |= kEntryFlagSeekTable;
    set->total_data_size += entry->data_size;
  }
  set->entries.push_back(entry);
  ++reader->descriptions_read;
  return 1;
}

// Attaches one data chunk to its entry. Chunks are matched by order, the nth data chunk to the nth
// description, and data_offset plays no part; the size comparison catches a pair that does not
// agree. Walk has already refused sizes below the chunk header, so body cannot wrap.
uint32_t reader_read_sample_data(DataSetReader* reader, AudioFile* file, uint32_t chunk_size) {
  SampleResourceFile* set = reader->file;
  const uint32_t body = chunk_size - kChunkHeaderBytes;
  if (set->header.entries_only) {
    audio_error_printf("%s: data chunk in an entries-only data set", NameOf(set));
    return 0;
  }
  const uint32_t i = reader->data_read;
  if (i >= set->entries.size()) {
    audio_error_printf("%s: data chunk %u has no description before it", NameOf(set), i);
    return 0;
  }
  SampleResourceEntry* entry = set->entries[i];
  if (body != entry->data_size) {
    audio_error_printf("%s: entry %s: data chunk of %u bytes, its description says %u",
                       NameOf(set), entry->name, body, entry->data_size);
    return 0;
  }
  if (reader->in_place) {
    // Nothing is copied here: the samples stay in the file's bytes. The seek moves the file past
    // them, so that the next chunk header is read from where consumed says.
    if (body > reader->file_size - reader->consumed ||
        !audio_file_seek(file, reader->consumed + body, 0)) {
      audio_error_printf("%s: entry %s: sample data cut short", NameOf(set), entry->name);
      return 0;
    }
    entry->samples = reader->in_place + reader->consumed;
  } else if (!ReadOwnBlock(set, entry, file, body)) {
    return 0;
  }
  const char* fault = sample_data_fault(*entry);
  if (*fault) {
    audio_error_printf("%s: entry %s: %s", NameOf(set), entry->name, fault);
    return 0;
  }
  ++reader->data_read;
  reader->consumed += body;
  return 1;
}

// Reads past a chunk of unknown tag in pieces: a body of 1200 bytes takes reads of 512, 512 and
// 176.
uint32_t reader_skip_chunk(DataSetReader* reader, AudioFile* file, uint32_t chunk_size) {
  uint8_t scratch[512];
  uint32_t left = chunk_size - kChunkHeaderBytes;
  while (left > 0) {
    const uint32_t n = left < sizeof scratch ? left : static_cast<uint32_t>(sizeof scratch);
    if (!audio_file_read(file, scratch, n, nullptr)) {
      audio_error_printf("%s: chunk cut short", NameOf(reader->file));
      return 0;
    }
    left -= n;
    reader->consumed += n;
  }
  return 1;
}

namespace {

// Reads the whole set from byte 0, with file_size set and consumed at 0. The record must hold no
// entries yet, since data_read, which restarts at 0, indexes them directly. The chunk functions
// report just 1 or 0, so any failure in them, even a lack of memory, comes out as
// kSampleLoadMalformed.
uint32_t Walk(DataSetReader* reader, AudioFile* file) {
  SampleResourceFile* set = reader->file;
  const char* name = NameOf(set);
  uint8_t head[kSampleFileHeaderBytes];
  if (reader->file_size < sizeof head || !audio_file_read(file, head, sizeof head, nullptr)) {
    audio_error_printf("%s: header cut short", name);
    return kSampleLoadFailed;
  }
  reader->consumed += sizeof head;
  SampleFileHeader& h = set->header;
  h.magic = zev::load_be32(head);
  h.header_size = zev::load_be32(head + 4);
  h.version = zev::load_be32(head + 8);
  h.entry_count = zev::load_be32(head + 12);
  h.kind = head[16];
  h.entries_only = head[17];
  std::memcpy(h.name, head + 18, kSampleNameBytes);
  // The name in the file may fill its field without a NUL, so one is added behind it.
  h.name[kSampleNameBytes] = 0;
  // The order of these tests decides the result: a file with both a wrong kind and a wrong magic
  // gives kSampleLoadFailed, not kSampleLoadMalformed.
  if (h.kind != reader->kind) {
    audio_error_printf("%s: kind %u, expected %u", name, h.kind, reader->kind);
    return kSampleLoadFailed;
  }
  if (h.magic != kSampleFileMagic) {
    audio_error_printf("%s: not a sample data set (wrong magic)", name);
    return kSampleLoadMalformed;
  }
  if (h.entry_count == 0) {
    audio_error_printf("%s: holds no entries", name);
    return kSampleLoadFailed;
  }
  if (h.version < kSampleFileVersion) {
    audio_error_printf("%s: version %u is too old, rebuild it as version %u", name, h.version,
                       kSampleFileVersion);
    return kSampleLoadVersion;
  }
  if (h.version > kSampleFileVersion) {
    audio_error_printf("%s: version %u is newer than this program reads (%u)", name, h.version,
                       kSampleFileVersion);
    return kSampleLoadVersion;
  }
  reader->descriptions_read = 0;
  reader->data_read = 0;
  while (reader->consumed < reader->file_size) {
    uint8_t chunk[kChunkHeaderBytes];
    if (reader->file_size - reader->consumed < sizeof chunk ||
        !audio_file_read(file, chunk, sizeof chunk, nullptr)) {
      audio_error_printf("%s: chunk header cut short at byte %u", name, reader->consumed);
      return kSampleLoadFailed;
    }
    const uint32_t at = reader->consumed;
    reader->consumed += sizeof chunk;
    const uint32_t code = zev::load_be32(chunk);
    const uint32_t size = zev::load_be32(chunk + 4);
    // The first test keeps the subtraction in the second from wrapping. Comparing with the bytes
    // left, and not adding size to consumed, also avoids overflow: with 100 bytes left, a body of
    // 100 passes and one of 101 is refused. This keeps consumed from passing file_size.
    if (size < kChunkHeaderBytes || size - kChunkHeaderBytes > reader->file_size - reader->consumed) {
      audio_error_printf("%s: chunk at byte %u declares %u bytes (%s)", name, at, size,
                         size < kChunkHeaderBytes ? "below its own header" : "past the file");
      return kSampleLoadMalformed;
    }
    if (code == kSampleEntryTag) {
      if (reader->descriptions_read >= h.entry_count) {
        audio_error_printf("%s: more descriptions than the %u entries", name, h.entry_count);
        return kSampleLoadMalformed;
      }
      if (!sample_entry_chunk_read(reader, file, size)) return kSampleLoadMalformed;
      // An entries-only set ends with its last description; whatever follows in the file is not
      // read as chunks.
      if (h.entries_only && reader->descriptions_read == h.entry_count) break;
    } else if (code == kSampleDataTag) {
      if (!reader_read_sample_data(reader, file, size)) return kSampleLoadMalformed;
    } else {
      audio_error_printf("%s: skipping a chunk '%c%c%c%c' at byte %u", name, chunk[0], chunk[1],
                         chunk[2], chunk[3], at);
      if (!reader_skip_chunk(reader, file, size)) return kSampleLoadMalformed;
    }
  }
  // Both counts are compared before refusing, so the log shows each mismatch.
  bool bad = false;
  if (set->entries.size() != h.entry_count) {
    audio_error_printf("%s: %zu descriptions, the header says %u", name, set->entries.size(),
                       h.entry_count);
    bad = true;
  }
  if (!h.entries_only && reader->data_read != h.entry_count) {
    audio_error_printf("%s: %u data chunks, the header says %u", name, reader->data_read,
                       h.entry_count);
    bad = true;
  }
  if (bad) {
    audio_error_printf("%s: refused", name);
    return kSampleLoadMalformed;
  }
  return kSampleLoadOk;
}

}  // namespace

// Loads the file named in the record; the caller sets up the reader first with reader_record_init.
// On failure the record keeps its name and header but no entries or samples.
uint32_t audio_file_reader_load(DataSetReader* reader) {
  reader->consumed = 0;
  if (!reader->file) {
    audio_error_printf("sample data set: no record to load");
    return kSampleLoadFailed;
  }
  if (!reader->file->file_name) {
    audio_error_printf("sample data set: no file name");
    return kSampleLoadFailed;
  }
  AudioFile file;
  if (!audio_file_open(&file, reader->file->file_name, false)) {
    // While the table tries its search paths a missing file is an ordinary outcome, so it has a
    // result of its own.
    audio_debug_printf("%s: cannot be opened", reader->file->file_name);
    audio_file_close(&file);
    return kSampleLoadNoFile;
  }
  reader->file_size = audio_file_get_size(&file);
  AudioFileView view = audio_file_view(&file);
  // A view is used only when it covers the whole file, since entries will point into it; otherwise
  // the samples are copied. Moving keep into the record holds those bytes for as long as the set
  // is loaded, and tells sample_resource_release that the entries own no samples.
  if (view.bytes && view.size == reader->file_size) {
    reader->in_place = view.bytes;
    reader->file->file_bytes = std::move(view.keep);
  }
  audio_file_lock(&file);
  const uint32_t result = Walk(reader, &file);
  audio_file_close(&file);
  if (result != kSampleLoadOk) sample_resource_release(reader->file);
  return result;
}

}  // namespace title
