// The compressed-entry encoder: audio at 48 kHz through the Ogg Opus encoder library, taking its
// packets from the packet callback (10 ms each) and storing them as the engine's records with
// the seek table (opus_format.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/samplec/samplec.h"

namespace prismora::samplec {

struct OpusEntry {
  std::vector<uint8_t> format;  // 32 bytes and the seek table
  std::vector<uint8_t> data;    // the records
};

// False with *error for audio not at 48 kHz or an encoder fault.
bool EncodeOpus(const Pcm& pcm, uint32_t bitrate, bool looping, OpusEntry* out, std::string* error);

}  // namespace prismora::samplec
