// Sample data set files made chunk by chunk, so a test can write the one fault it checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sources/sample_file.h"

namespace prismora::test {

// Builds a sample set file in memory, in call order: the constructor writes the header, then each
// chained call appends its bytes at the end and returns the same object. Nothing is checked or
// patched afterwards, so the entry count, the sizes and the chunk order are whatever the test
// passes, right or wrong. The finished buffer is read as bytes or as a string.
class SampleSetBytes {
 public:
  explicit SampleSetBytes(const std::string& name, uint32_t entries, bool streamed = false,
                          uint32_t version = title::kSampleFileVersion) {
    Word(title::kSampleFileMagic);
    Word(title::kSampleFileHeaderBytes);
    Word(version);
    Word(entries);
    bytes_.push_back(title::kSampleFileKind);
    bytes_.push_back(streamed ? 1 : 0);
    Name(name);
    bytes_.push_back(0);
    bytes_.push_back(0);
  }
  // A description chunk of the given total size (the format block fills what is left; its
  // first words are rate, frames and channels).
  SampleSetBytes& Entry(uint32_t type, const std::string& name, uint32_t data_size,
                        uint32_t chunk_size, uint32_t channels = 1, bool looping = false,
                        uint32_t frames = 0, uint32_t rate = 48000) {
    Word(title::kSampleEntryTag);
    Word(chunk_size);
    Word(type);
    Name(name);
    Word(0);  // data offset
    Word(data_size);
    Word(0);
    Word(0);
    // chunk_size must be at least 60, since the subtraction is unsigned and would wrap to a huge
    // length.
    std::vector<uint8_t> format(chunk_size - 60, 0);
    auto put = [&format](size_t at, uint32_t v) {
      // Bytes past the end of the block are dropped, so a short chunk cuts its last fields instead
      // of overrunning.
      for (int i = 0; i < 4 && at + i < format.size(); ++i) {
        format[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
      }
    };
    put(0, rate);
    put(4, frames);
    put(8, channels);
    // Other sample types ignore the looping flag.
    if (looping && type == title::kSampleTypePcm16) put(16, 0xFF000000u);
    if (looping && type == title::kSampleTypeAdpcm) put(12, 0x00010000u);
    bytes_.insert(bytes_.end(), format.begin(), format.end());
    return *this;
  }
  SampleSetBytes& Pcm16(const std::string& name, uint32_t channels = 1, bool looping = false,
                        uint32_t data_size = 0, uint32_t rate = 48000) {
    // Two bytes a sample: 400 bytes in stereo give 100 frames. Zero channels give 0 frames,
    // avoiding a division by zero. The 80-byte chunk leaves a 20-byte format block, which just
    // holds the looping word at 16.
    return Entry(title::kSampleTypePcm16, name, data_size, 80, channels, looping,
                 channels ? data_size / (2 * channels) : 0, rate);
  }
  SampleSetBytes& Data(const std::vector<uint8_t>& body) {
    return Chunk(title::kSampleDataTag, body);
  }
  SampleSetBytes& Chunk(uint32_t tag, const std::vector<uint8_t>& body) {
    Word(tag);
    // The declared size includes the 8 header bytes: a 5-byte body declares 13.
    Word(static_cast<uint32_t>(8 + body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
  }
  // A chunk header that declares `size` whatever follows.
  SampleSetBytes& RawChunkHeader(uint32_t tag, uint32_t size) {
    Word(tag);
    Word(size);
    return *this;
  }
  SampleSetBytes& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  void Word(uint32_t v) {
    // High byte first, whatever the host's byte order.
    for (int s = 24; s >= 0; s -= 8) bytes_.push_back(static_cast<uint8_t>(v >> s));
  }
  void Name(const std::string& name) {
    for (uint32_t i = 0; i < title::kSampleNameBytes; ++i) {
      // A short name is zero-filled; one that fills the field or overruns it is cut there and has
      // no terminator.
      bytes_.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
  }
  std::vector<uint8_t> bytes_;
};

// n frames of mono 16-bit big-endian PCM holding 1, 2, 3, ...
inline std::vector<uint8_t> RampPcm(uint32_t n) {
  std::vector<uint8_t> out;
  for (uint32_t i = 1; i <= n; ++i) {
    // High byte first: frame 258 is stored as 1, 2.
    out.push_back(static_cast<uint8_t>(i >> 8));
    out.push_back(static_cast<uint8_t>(i));
  }
  return out;
}

}  // namespace prismora::test
