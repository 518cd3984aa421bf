// Sample resource files ("data sets"): a 52-byte header, then chunks. A description chunk holds
// one entry's 52-byte header and its format block; a data chunk holds the samples of the next
// entry, in description order. An entries-only file stops after its descriptions: its entries
// are played as streams from the file. Every word is big-endian in the file; the records here
// hold host-order values.
//
// The reader checks everything it is given: a chunk whose declared size is below its own header
// or runs past the file, a format block of the wrong size, and sample data that the players
// could not decode (ADPCM block headers, lengths, channel counts) are refused with result 8 and
// a line naming the file and the fault, and nothing the load made stays allocated.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace title {

struct AudioFile;

inline constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
         (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

inline constexpr uint32_t kSampleFileMagic = FourCc('S', 'M', 'P', 'F');
inline constexpr uint32_t kSampleEntryTag = FourCc('S', 'D', 'S', 'C');
inline constexpr uint32_t kSampleDataTag = FourCc('S', 'D', 'A', 'T');
inline constexpr const char* kSampleFileExtension = ".smp";
inline constexpr uint32_t kSampleFileHeaderBytes = 52;
inline constexpr uint32_t kSampleFileVersion = 4;
inline constexpr uint8_t kSampleFileKind = 1;
inline constexpr uint32_t kSampleEntryHeaderBytes = 52;
inline constexpr uint32_t kChunkHeaderBytes = 8;
inline constexpr uint32_t kSampleNameBytes = 32;

// Entry types the players know.
inline constexpr uint32_t kSampleTypePcm16 = 3;
inline constexpr uint32_t kSampleTypeAdpcm = 7;
inline constexpr uint32_t kSampleTypeOpus = 8;
inline constexpr uint32_t kSampleTypeOpusAlt = 9;  // decoded as type 8
// Set in an entry's flags when a type-8/9 format block carries a seek table behind 32 bytes.
inline constexpr uint32_t kEntryFlagSeekTable = 0x80;

// Format blocks (big-endian). Types 3 and 7: word 0 the sample rate, word 4 the frames, word 8
// the format word (its low byte the channel count, 1 or 2); type 3 has its loop byte at 16
// (255 = loops), type 7 its loop halfword at 12 (non-zero = loops).
inline constexpr uint32_t kPcmFormatBytes = 20;
inline constexpr uint32_t kAdpcmFormatBytes = 16;
inline constexpr uint32_t kOpusFormatBytes = 32;
inline constexpr uint8_t kPcmLoopByte = 255;

// Results of the reader.
inline constexpr uint32_t kSampleLoadOk = 0;
inline constexpr uint32_t kSampleLoadFailed = 1;    // bad argument, read failure, kind, count 0
inline constexpr uint32_t kSampleLoadNoFile = 6;
inline constexpr uint32_t kSampleLoadVersion = 7;
inline constexpr uint32_t kSampleLoadMalformed = 8;  // magic, a failing chunk, counts

struct SampleFileHeader {
  uint32_t magic = kSampleFileMagic;
  uint32_t header_size = kSampleFileHeaderBytes;
  uint32_t version = kSampleFileVersion;
  uint32_t entry_count = 0;
  uint8_t kind = 0;
  uint8_t entries_only = 0;
  char name[kSampleNameBytes + 1] = {};  // NUL-ended copy of the 32 stored characters
};

struct SampleResourceEntry {
  uint32_t tag = kSampleEntryTag;
  uint32_t chunk_size = 0;
  // The entry header, by its byte positions in the file: type (0), name (4), data offset (36),
  // data size (40), a word (44), flags (48).
  uint32_t type = 0;
  char name[kSampleNameBytes + 1] = {};
  uint32_t data_offset = 0;
  uint32_t data_size = 0;
  uint32_t word44 = 0;
  uint32_t flags = 0;
  uint8_t* format = nullptr;  // the format block as stored (big-endian)
  uint32_t format_bytes = 0;
  // Set by the data chunk: in the file's bytes when the set was loaded in place, else inside
  // the shared block for types 8, 9 and a block of the entry's own for the others.
  const uint8_t* samples = nullptr;
};

struct SampleResourceFile {
  SampleFileHeader header;
  char* file_name = nullptr;
  uint8_t* shared_block = nullptr;  // the samples of every type-8/9 entry (a copied load)
  uint32_t total_data_size = 0;     // their sum, then the fill offset of the shared block
  std::vector<SampleResourceEntry*> entries;
  // The file's bytes that every entry's samples point into, held while the record is loaded;
  // null for a copied load.
  std::shared_ptr<const void> file_bytes;
};

// Big-endian fields of a format block.
uint32_t sample_format_word(const SampleResourceEntry& entry, uint32_t offset);
uint8_t sample_format_byte(const SampleResourceEntry& entry, uint32_t offset);
uint32_t sample_entry_channels(const SampleResourceEntry& entry);
uint32_t sample_entry_rate(const SampleResourceEntry& entry);
bool sample_entry_looping(const SampleResourceEntry& entry);

// Clears the record to the expected header and builds its file name (null leaves it unset).
void sample_resource_init(SampleResourceFile* file, const char* file_name);
// Stores a copy of the name with the default extension appended unless it ends with it.
void sample_resource_name(SampleResourceFile* file, const char* file_name);
// Frees everything the record owns; the record is empty afterwards.
void sample_resource_release(SampleResourceFile* file);

// One load of a file into a record.
struct DataSetReader {
  uint32_t kind = kSampleFileKind;
  uint32_t consumed = 0;
  uint32_t descriptions_read = 0;
  uint32_t data_read = 0;
  uint32_t file_size = 0;
  SampleResourceFile* file = nullptr;
  // The whole file's bytes when the file layer holds them in memory (the title's callbacks):
  // the data chunks are then used in place rather than read into blocks of their own.
  const uint8_t* in_place = nullptr;
};

void reader_record_init(DataSetReader* reader, SampleResourceFile* file);
// Loads the record's file_name. 0 loaded; 1, 6, 7 or 8 (above) after a line naming the file and
// the fault. On failure the record is released (only its name stays). Where the file layer has
// the file's bytes in memory, the samples stay there (the record holds them; nothing is copied).
uint32_t audio_file_reader_load(DataSetReader* reader);
// The chunk readers of the walk; each gives 1 or 0 (reported).
uint32_t sample_entry_chunk_read(DataSetReader* reader, AudioFile* file, uint32_t chunk_size);
uint32_t reader_read_sample_data(DataSetReader* reader, AudioFile* file, uint32_t chunk_size);
uint32_t reader_skip_chunk(DataSetReader* reader, AudioFile* file, uint32_t chunk_size);

// Whether an in-memory entry's samples can be played: "" when they can, else the fault.
const char* sample_data_fault(const SampleResourceEntry& entry);

}  // namespace title
