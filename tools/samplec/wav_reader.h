// Reads WAV files: 16-bit integer or 32-bit float PCM, one or two channels, any rate.
#pragma once

#include <string>

#include "tools/samplec/samplec.h"

namespace prismora::samplec {

// False with *error naming the file and the fault.
bool ReadWav(const std::string& path, Pcm* pcm, std::string* error);

}  // namespace prismora::samplec
