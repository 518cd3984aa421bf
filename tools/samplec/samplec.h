// samplec: sample sets written as text, compiled into sample data set files.
//
//   # a comment
//   set demo [streamed]                  starts a data set (one file: demo.smp)
//   entry NAME KIND SOURCE [OPTIONS]     one entry: KIND pcm | adpcm | opus
//     SOURCE  synth "RECIPE"  or  wav FILE (relative to the set file)
//     OPTIONS rate HZ (resample a recipe's rendering rate), loop 0 end, bitrate 96k
//
// Every fault is reported as "FILE:LINE: what"; the output of the same sources is the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prismora::samplec {

enum class Kind { kPcm, kAdpcm, kOpus };

// Audio to encode: interleaved float frames.
struct Pcm {
  uint32_t rate = 48000;
  uint32_t channels = 1;
  std::vector<float> samples;
  uint32_t frames() const { return channels ? static_cast<uint32_t>(samples.size() / channels) : 0; }
};

struct EntrySource {
  std::string name;
  Kind kind = Kind::kPcm;
  std::string recipe;     // synth
  std::string wav_path;   // wav (resolved against the set file's folder)
  bool looping = false;
  uint32_t bitrate = 64000;
  std::string where;      // FILE:LINE
};

struct SetSource {
  std::string name;
  bool streamed = false;
  std::vector<EntrySource> entries;
  std::string where;
};

// Parses one set file; false with *error ("FILE:LINE: what") on the first fault.
bool ParseSetFile(const std::string& path, std::vector<SetSource>* sets, std::string* error);
bool ParseSetText(const std::string& text, const std::string& path, std::vector<SetSource>* sets,
                  std::string* error);

// The audio of one entry (its recipe rendered or its WAV read).
bool EntryAudio(const EntrySource& entry, Pcm* pcm, std::string* error);

// The channels EntryAudio gives the entry, read from its recipe's text or its WAV's header
// without rendering or decoding it; false with *error ("FILE:LINE: entry NAME: what") when its
// WAV cannot be read. A recipe's other faults show only when it is rendered.
bool EntryChannels(const EntrySource& entry, uint32_t* channels, std::string* error);

// The bytes of a set's file.
bool BuildSetFile(const SetSource& set, std::vector<uint8_t>* bytes, std::string* error);

// Compiles the set files into DIR; false with the first fault in *error.
bool CompileSets(const std::vector<std::string>& set_files, const std::string& out_dir,
                 std::string* error, std::vector<std::string>* written = nullptr);

}  // namespace prismora::samplec
