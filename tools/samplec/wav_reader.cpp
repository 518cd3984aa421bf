/*
 * Turns a RIFF/WAVE file into interleaved floats, or gives just its channel count. Both public
 * readers go through one header pass that loads the whole file, walks its chunks and accepts or
 * refuses it, so they agree on which files are valid. The header that pass fills points into the
 * caller's byte vector, which must stay alive and unchanged while samples are read.
 */
#include "tools/samplec/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace prismora::samplec {

namespace {

// The top byte is widened to unsigned before its shift, because a value of 128 or more would
// otherwise reach the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A file's header as ReadWav takes it: its samples start at data.
struct WavHeader {
  bool int16 = false;  // else 32-bit float
  uint32_t sample_bytes = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  uint32_t data_bytes = 0;
};

// Reads the file and checks its header; false with *error naming the file and the fault.
bool ReadHeader(const std::string& path, std::vector<uint8_t>* bytes, WavHeader* header,
                std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto fail = [&](const char* what) {
    *error = path + ": " + what;
    return false;
  };
  if (bytes->size() < 12 || std::memcmp(bytes->data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes->data() + 8, "WAVE", 4) != 0) {
    return fail("not a WAV file");
  }
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  uint32_t data_bytes = 0;
  // The loop condition keeps at + 8 within the file, so the subtraction below cannot wrap; fewer
  // than 8 trailing bytes are ignored.
  for (size_t at = 12; at + 8 <= bytes->size();) {
    const uint32_t size = Le32(&(*bytes)[at + 4]);
    if (size > bytes->size() - at - 8) return fail("a chunk runs past the end of the file");
    const uint8_t* body = &(*bytes)[at + 8];
    if (std::memcmp(&(*bytes)[at], "fmt ", 4) == 0) {
      if (size < 16) return fail("format chunk too short");
      format = Le16(body);
      channels = Le16(body + 2);
      rate = Le32(body + 4);
      bits = Le16(body + 14);
      if (format == 0xFFFE && size >= 26) format = Le16(body + 24);  // extensible
    } else if (std::memcmp(&(*bytes)[at], "data", 4) == 0) {
      data = body;
      data_bytes = size;
    }
    // Chunks are padded to an even length that their size field leaves out: a 5-byte body moves at
    // by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!data) return fail("no data chunk");
  if (channels != 1 && channels != 2) return fail("only 1 or 2 channels are taken");
  if (rate == 0 || rate > 192000) return fail("sample rate out of range");
  const bool int16 = format == 1 && bits == 16;
  const bool float32 = format == 3 && bits == 32;
  if (!int16 && !float32) return fail("only 16-bit integer or 32-bit float samples are taken");
  if (data_bytes / (bits / 8) / channels == 0) return fail("no samples");
  *header = WavHeader{int16, bits / 8u, channels, rate, data, data_bytes};
  return true;
}

}  // namespace

bool ReadWav(const std::string& path, Pcm* pcm, std::string* error) {
  std::vector<uint8_t> bytes;
  WavHeader h;
  if (!ReadHeader(path, &bytes, &h, error)) return false;
  // Drops a trailing partial frame: 11 bytes of 16-bit stereo give 5 samples, so 2 whole frames
  // and a count of 4.
  const size_t count = h.data_bytes / h.sample_bytes / h.channels * h.channels;
  pcm->rate = h.rate;
  pcm->channels = h.channels;
  pcm->samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = h.data + i * h.sample_bytes;
    if (h.int16) {
      pcm->samples[i] = static_cast<int16_t>(Le16(p)) / 32768.0f;
    } else {
      // Going through an integer keeps the result independent of the host's byte order; the
      // float's bits are kept as stored, with no clipping to -1..1.
      uint32_t w = Le32(p);
      std::memcpy(&pcm->samples[i], &w, 4);
    }
  }
  return true;
}

bool ReadWavChannels(const std::string& path, uint32_t* channels, std::string* error) {
  std::vector<uint8_t> bytes;
  WavHeader h;
  if (!ReadHeader(path, &bytes, &h, error)) return false;
  *channels = h.channels;
  return true;
}

}  // namespace prismora::samplec
