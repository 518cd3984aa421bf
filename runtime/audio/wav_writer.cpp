#include "runtime/audio/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/base/quoted_text.h"
#include "runtime/base/write_target.h"
#include "runtime/logging/logging.h"

namespace zev::audio {

namespace {

void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool WavWriter::Open(const std::string& path, uint32_t channels, uint32_t sample_rate,
                     std::string* why) {
  Close();
  std::string refusal;
  file_ = OpenWriteTarget(path, false, &refusal);
  if (!file_) {
    if (why != nullptr) *why = std::move(refusal);
    return false;
  }
  // Unbuffered: a failed write leaves the file holding only what reached it, which Fail cuts
  // back to the header's count, and nothing left in a buffer can land after that at close.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  path_ = path;
  failed_ = false;
  channels_ = channels;
  sample_rate_ = sample_rate;
  frames_ = 0;
  WriteHeader();
  return true;
}

bool WavWriter::Append(const float* interleaved, uint32_t frames) {
  if (!file_ || failed_) return false;
  std::vector<uint8_t> bytes(size_t{frames} * channels_ * 2);
  for (size_t i = 0; i < size_t{frames} * channels_; ++i) {
    const float clamped = std::clamp(interleaved[i], -1.0f, 1.0f);
    const auto sample = static_cast<int16_t>(std::lrint(clamped * 32767.0f));
    PutU16(&bytes[2 * i], static_cast<uint16_t>(sample));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail();
    return false;
  }
  frames_ += frames;
  if (frames_ - frames_at_header_ >= sample_rate_) WriteHeader();
  return !failed_;
}

void WavWriter::Close() {
  if (!file_) return;
  if (!failed_) WriteHeader();
  std::fclose(file_);
  file_ = nullptr;
}

void WavWriter::WriteHeader() {
  // Past two channels the extensible format names the speakers (front left, front right, centre,
  // low frequency, rear left, rear right, in that order), so players do not call the layout
  // unknown; mono and stereo keep the plain 44-byte header.
  const bool extensible = channels_ > 2;
  const uint32_t fmt_bytes = extensible ? 40 : 16;
  const uint32_t header_bytes = HeaderBytes();
  const uint32_t data_bytes = static_cast<uint32_t>(
      std::min<uint64_t>(frames_ * channels_ * 2, 0xFFFFFFFFu - (header_bytes - 8)));
  uint8_t header[68] = {};
  std::copy_n("RIFF", 4, header);
  PutU32(header + 4, header_bytes - 8 + data_bytes);
  std::copy_n("WAVEfmt ", 8, header + 8);
  PutU32(header + 16, fmt_bytes);
  PutU16(header + 20, extensible ? 0xFFFE : 1);  // WAVE_FORMAT_EXTENSIBLE or PCM
  PutU16(header + 22, static_cast<uint16_t>(channels_));
  PutU32(header + 24, sample_rate_);
  PutU32(header + 28, sample_rate_ * channels_ * 2);
  PutU16(header + 32, static_cast<uint16_t>(channels_ * 2));
  PutU16(header + 34, 16);
  uint8_t* data_chunk = header + 36;
  if (extensible) {
    PutU16(header + 36, 22);  // the extension's size
    PutU16(header + 38, 16);  // valid bits per sample
    // The first channels_ speakers of the order above (six: 0x3F, 5.1).
    PutU32(header + 40, channels_ >= 32 ? 0xFFFFFFFFu : (1u << channels_) - 1u);
    // KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00AA00389B71.
    static constexpr uint8_t kPcmSubtype[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::copy_n(kPcmSubtype, 16, header + 44);
    data_chunk = header + 60;
  }
  std::copy_n("data", 4, data_chunk);
  PutU32(data_chunk + 4, data_bytes);
  const long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  const bool written = std::fwrite(header, 1, header_bytes, file_) == header_bytes;
  std::fseek(file_, end > static_cast<long>(header_bytes) ? end : static_cast<long>(header_bytes),
             SEEK_SET);
  if (!written || std::fflush(file_) != 0) Fail();
  frames_at_header_ = frames_;
}

void WavWriter::Fail() {
  const int error = errno;
  if (failed_) return;
  failed_ = true;
  static const uint16_t category = RegisterLogCategory("audio");
  ZEV_LOG_ERROR(category, "audio capture '{}': a write failed ({}); the capture stops here",
                text::Quote(path_), std::strerror(error));
  // The file and its header agree on what it holds: the frames written whole. Part of the
  // failed write may have landed; it goes, and the header (bytes already in the file, so a full
  // disk takes it) counts the frames before it.
  const uint64_t whole_bytes = HeaderBytes() + frames_ * channels_ * 2;
  if (::ftruncate(::fileno(file_), static_cast<off_t>(whole_bytes)) == 0) {
    std::fseek(file_, static_cast<long>(whole_bytes), SEEK_SET);
    WriteHeader();
  }
}

}  // namespace zev::audio
