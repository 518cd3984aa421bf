// Reads WAV files: 16-bit integer or 32-bit float PCM, one or two channels, any rate.
#pragma once

#include <cstdint>
#include <string>

#include "tools/samplec/samplec.h"

namespace prismora::samplec {

// False with *error naming the file and the fault.
bool ReadWav(const std::string& path, Pcm* pcm, std::string* error);

// The channels ReadWav gives the file, read from its header (checked as ReadWav checks it) with
// no sample decoded; false with *error as ReadWav's.
bool ReadWavChannels(const std::string& path, uint32_t* channels, std::string* error);

}  // namespace prismora::samplec
