// Writes 16-bit PCM WAV files from float frames. The header is rewritten every second of audio
// (and at Close), so a file cut short by a crash still plays up to its last second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zev::audio {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False (nothing open) when the file cannot be created or is no regular file (a FIFO, a
  // folder, a device: refused without blocking), with the reason in *why when given.
  bool Open(const std::string& path, uint32_t channels, uint32_t sample_rate,
            std::string* why = nullptr);
  // Appends interleaved frames; samples are clamped to [-1, 1] and rounded to 16 bits. The first
  // write that fails (a full disk) is logged, and the capture stops there: the file is cut back
  // to the frames written whole, and its header counts exactly those.
  bool Append(const float* interleaved, uint32_t frames);
  void Close();
  bool is_open() const { return file_ != nullptr; }
  uint64_t frames_written() const { return frames_; }

 private:
  void WriteHeader();
  // The header's size: 44 bytes, 68 with the extensible format past two channels.
  uint32_t HeaderBytes() const { return channels_ > 2 ? 68 : 44; }
  void Fail();

  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
  uint32_t channels_ = 0;
  uint32_t sample_rate_ = 0;
  uint64_t frames_ = 0;
  uint64_t frames_at_header_ = 0;
};

}  // namespace zev::audio
