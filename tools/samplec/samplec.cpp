/*
 * Compiles set descriptions into sample data set files. CompileSets parses every input into one
 * list of sets before it writes anything, then builds and writes the sets one by one. For each
 * set, BuildSetFile has Encode turn every entry into a format part and a data part, with
 * EntryAudio supplying the samples, and lays these out with big-endian fields. The first fault
 * stops the run and travels up through *error, with the text file and line where the fault belongs
 * to one.
 */
#include "tools/samplec/samplec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "audio/sources/sample_file.h"
#include "runtime/base/big_endian.h"
#include "tools/samplec/adpcm_encoder.h"
#include "tools/samplec/opus_encoder.h"
#include "tools/samplec/sample_recipe.h"
#include "tools/samplec/wav_reader.h"

namespace prismora::samplec {

namespace {

namespace fs = std::filesystem;

// The one rate EncodeOpus accepts, so a recipe can be stored as any of the three kinds.
constexpr uint32_t kRecipeRate = 48000;

// Splits a line into words; a double-quoted word keeps its spaces.
bool Tokens(const std::string& line, std::vector<std::string>* words, std::string* fault) {
  size_t i = 0;
  while (i < line.size()) {
    // '\r' counts as a blank, so files with CRLF line ends give the same words.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '#') {
      // A comment starts only where a word could start: in a#b the '#' is part of the word.
      break;
    } else if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *fault = "unclosed quote";
        return false;
      }
      // An empty pair of quotes still gives a word, an empty one. There are no escapes, so a
      // quoted word cannot hold a quote.
      words->push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// One name of a set or an entry: 1..31 characters of letters, digits and '_'.
bool GoodName(const std::string& name) {
  // The name has to be shorter than its field, which leaves at least one zero byte after it in
  // Name32.
  if (name.empty() || name.size() >= title::kSampleNameBytes) return false;
  for (char c : name) {
    // isalnum is undefined for negative values, which a plain char can have for bytes above 127.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// Reads bits per second, with k for thousands: 96k and 96000 both give 96000.
bool ParseBitrate(std::string text, uint32_t* bits) {
  double scale = 1.0;
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
    scale = 1000.0;
    text.pop_back();
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end) * scale;
  // A lone "k" is empty by now, and 64kbps stops strtod at its k; both fail. The range test is
  // written as a negation so that NaN, which strtod accepts, fails as well.
  if (text.empty() || *end != 0 || !(v >= 6000.0 && v <= 510000.0)) return false;
  *bits = static_cast<uint32_t>(v);
  return true;
}

void Name32(std::vector<uint8_t>* out, const std::string& name) {
  for (uint32_t i = 0; i < title::kSampleNameBytes; ++i) {
    out->push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  }
}

// Scaling by 32767 keeps both signs even: 1.0 gives 32767, -1.0 gives -32767, and 0.5 rounds up to
// 16384. For a NaN, fmin returns its other operand, so lround still gets a number.
std::vector<uint8_t> PcmBytes(const Pcm& pcm) {
  std::vector<uint8_t> out;
  out.reserve(pcm.samples.size() * 2);
  for (float s : pcm.samples) {
    const float c = std::fmax(-1.0f, std::fmin(1.0f, s));
    zev::append_be16(out, static_cast<uint16_t>(std::lround(c * 32767.0f)));
  }
  return out;
}

// One entry ready for layout. BuildSetFile needs all of a set's entries in this form first, since
// the data offsets depend on the size of every format part.
struct Encoded {
  uint32_t type;
  std::vector<uint8_t> format;
  std::vector<uint8_t> data;
};

bool Encode(const EntrySource& entry, Encoded* encoded, std::string* error) {
  Pcm pcm;
  if (!EntryAudio(entry, &pcm, error)) return false;
  switch (entry.kind) {
    case Kind::kPcm:
      encoded->type = title::kSampleTypePcm16;
      encoded->data = PcmBytes(pcm);
      zev::append_be32(encoded->format, pcm.rate);
      zev::append_be32(encoded->format, pcm.frames());
      zev::append_be32(encoded->format, pcm.channels);
      zev::append_be32(encoded->format, 0);
      // The loop mark differs by kind: here the word's first byte is 255, for ADPCM its second
      // byte is 1. Opus writes its own in EncodeOpus.
      zev::append_be32(encoded->format, entry.looping ? 0xFF000000u : 0u);
      return true;
    case Kind::kAdpcm:
      encoded->type = title::kSampleTypeAdpcm;
      encoded->data = EncodeAdpcm(pcm);
      zev::append_be32(encoded->format, pcm.rate);
      zev::append_be32(encoded->format, pcm.frames());
      zev::append_be32(encoded->format, pcm.channels);
      zev::append_be32(encoded->format, entry.looping ? 0x00010000u : 0u);
      return true;
    case Kind::kOpus: {
      OpusEntry opus;
      std::string fault;
      // EncodeOpus knows nothing of the entry, so its message gets the place and name here; errors
      // from EntryAudio already carry them.
      if (!EncodeOpus(pcm, entry.bitrate, entry.looping, &opus, &fault)) {
        *error = entry.where + ": entry " + entry.name + ": " + fault;
        return false;
      }
      encoded->type = title::kSampleTypeOpus;
      encoded->format = std::move(opus.format);
      encoded->data = std::move(opus.data);
      return true;
    }
  }
  return false;
}

}  // namespace

// Adds the sets of one text to *sets. After a fault, the sets read up to then stay in the list.
bool ParseSetText(const std::string& text, const std::string& path, std::vector<SetSource>* sets,
                  std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::set<std::string> set_names;
  // Names from files parsed earlier count too: each set's name becomes its output file name, so a
  // repeat would overwrite the first.
  for (const SetSource& s : *sets) set_names.insert(s.name);
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    std::vector<std::string> w;
    std::string fault;
    auto fail = [&](const std::string& what) {
      *error = where + ": " + what;
      return false;
    };
    if (!Tokens(line, &w, &fault)) return fail(fault);
    if (w.empty()) continue;
    if (w[0] == "set") {
      if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != "streamed")) {
        return fail("expected: set NAME [streamed]");
      }
      if (!GoodName(w[1])) return fail("set name " + w[1] + " is not 1-31 letters, digits or _");
      if (!set_names.insert(w[1]).second) return fail("set " + w[1] + " is defined twice");
      sets->push_back(SetSource{w[1], w.size() == 3, {}, where});
      continue;
    }
    if (w[0] != "entry") return fail("unknown line '" + w[0] + "' (set or entry)");
    if (sets->empty()) return fail("an entry before the first set");
    if (w.size() < 5) return fail("expected: entry NAME pcm|adpcm|opus synth \"RECIPE\" | wav FILE");
    EntrySource entry;
    entry.name = w[1];
    entry.where = where;
    if (!GoodName(entry.name)) return fail("entry name " + w[1] + " is not 1-31 letters, digits or _");
    // Entry names need to be unique only within their set; two sets may both have an entry of the
    // same name.
    for (const EntrySource& e : sets->back().entries) {
      if (e.name == entry.name) return fail("entry " + entry.name + " is defined twice");
    }
    if (w[2] == "pcm") {
      entry.kind = Kind::kPcm;
    } else if (w[2] == "adpcm") {
      entry.kind = Kind::kAdpcm;
    } else if (w[2] == "opus") {
      entry.kind = Kind::kOpus;
    } else {
      return fail("kind " + w[2] + " is not pcm, adpcm or opus");
    }
    if (w[3] == "synth") {
      entry.recipe = w[4];
    } else if (w[3] == "wav") {
      // The path is relative to the set file, not the working directory: click.wav named in
      // sets/ui.txt is sets/click.wav. An absolute path replaces the folder.
      entry.wav_path = (fs::path(path).parent_path() / w[4]).string();
    } else {
      return fail("source " + w[3] + " is not synth or wav");
    }
    // Options may come in any order, and a repeated bitrate overrides the one before.
    for (size_t i = 5; i < w.size(); ++i) {
      if (w[i] == "loop") {
        if (i + 2 >= w.size() || w[i + 1] != "0" || w[i + 2] != "end") {
          return fail("loop takes the whole entry: loop 0 end");
        }
        entry.looping = true;
        // Steps over "0" and "end"; the loop's own increment then passes the third word.
        i += 2;
      } else if (w[i] == "bitrate") {
        if (i + 1 >= w.size() || !ParseBitrate(w[i + 1], &entry.bitrate)) {
          return fail("bitrate takes 6k to 510k");
        }
        ++i;
      } else {
        return fail("unknown option " + w[i]);
      }
    }
    sets->back().entries.push_back(entry);
  }
  // An empty set shows only once the text has ended, so this waits until all lines are read.
  for (const SetSource& s : *sets) {
    if (s.entries.empty()) {
      *error = s.where + ": set " + s.name + " has no entries";
      return false;
    }
  }
  return true;
}

bool ParseSetFile(const std::string& path, std::vector<SetSource>* sets, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseSetText(text, path, sets, error);
}

bool EntryAudio(const EntrySource& entry, Pcm* pcm, std::string* error) {
  std::string fault;
  // An empty wav_path is what marks a recipe entry, here and in EntryChannels.
  const bool ok = entry.wav_path.empty() ? RenderRecipe(entry.recipe, kRecipeRate, pcm, &fault)
                                         : ReadWav(entry.wav_path, pcm, &fault);
  if (!ok) {
    *error = entry.where + ": entry " + entry.name + ": " + fault;
    return false;
  }
  // The encoders clamp to full scale, so a recipe whose layers add up past it would ship
  // squared-off crests: refuse it and say by how much, so its gains or its starts can be staged.
  if (entry.wav_path.empty()) {
    // Only recipes are measured. A peak of exactly 1.0 passes; 1.25 is refused and reported as
    // +1.9 dBFS.
    float peak = 0.0f;
    for (float v : pcm->samples) peak = std::max(peak, std::fabs(v));
    if (peak > 1.0f) {
      char text[128];
      std::snprintf(text, sizeof text,
                    "recipe peaks at %.2f (%+.1f dBFS) and would clip: lower its gains or "
                    "offset its layers with at",
                    peak, 20.0 * std::log10(peak));
      *error = entry.where + ": entry " + entry.name + ": " + text;
      return false;
    }
  }
  return true;
}

// Finds the channel count without rendering a recipe. RenderRecipe takes its own count from
// RecipeChannels as well, so the two agree.
bool EntryChannels(const EntrySource& entry, uint32_t* channels, std::string* error) {
  if (entry.wav_path.empty()) {
    *channels = RecipeChannels(entry.recipe);
    return true;
  }
  std::string fault;
  if (!ReadWavChannels(entry.wav_path, channels, &fault)) {
    *error = entry.where + ": entry " + entry.name + ": " + fault;
    return false;
  }
  return true;
}

bool BuildSetFile(const SetSource& set, std::vector<uint8_t>* bytes, std::string* error) {
  // Encoding comes before the output is cleared, so a failing entry leaves *bytes as it was.
  std::vector<Encoded> encoded(set.entries.size());
  for (size_t i = 0; i < set.entries.size(); ++i) {
    if (!Encode(set.entries[i], &encoded[i], error)) return false;
  }
  std::vector<uint8_t>& out = *bytes;
  out.clear();
  zev::append_be32(out, title::kSampleFileMagic);
  zev::append_be32(out, title::kSampleFileHeaderBytes);
  zev::append_be32(out, title::kSampleFileVersion);
  zev::append_be32(out, static_cast<uint32_t>(set.entries.size()));
  out.push_back(title::kSampleFileKind);
  out.push_back(set.streamed ? 1 : 0);
  Name32(&out, set.name);
  // Two zero bytes round the header off to 52 bytes, so the descriptions start on a four-byte
  // boundary.
  out.push_back(0);
  out.push_back(0);
  // Descriptions first, then the data chunks in the same order; a streamed set's reader stops
  // after the descriptions and reads the data by offset.
  uint64_t data_at = out.size();
  // Adding up all the descriptions gives the start of the first data chunk. With a single PCM
  // entry, 52 bytes of file header and 80 of description put it at 132.
  for (const Encoded& e : encoded) {
    data_at += title::kChunkHeaderBytes + title::kSampleEntryHeaderBytes + e.format.size();
  }
  for (size_t i = 0; i < encoded.size(); ++i) {
    const Encoded& e = encoded[i];
    zev::append_be32(out, title::kSampleEntryTag);
    zev::append_be32(out, static_cast<uint32_t>(title::kChunkHeaderBytes +
                                                title::kSampleEntryHeaderBytes + e.format.size()));
    zev::append_be32(out, e.type);
    Name32(&out, set.entries[i].name);
    // The stored offset skips the chunk's tag and size and points at the first encoded byte: 140
    // for a chunk at 132.
    zev::append_be32(out, static_cast<uint32_t>(data_at + title::kChunkHeaderBytes));
    zev::append_be32(out, static_cast<uint32_t>(e.data.size()));
    zev::append_be32(out, 0);
    zev::append_be32(out, 0);
    out.insert(out.end(), e.format.begin(), e.format.end());
    // Has to grow by exactly what the loop below writes for each chunk, or every later offset is
    // wrong.
    data_at += title::kChunkHeaderBytes + e.data.size();
  }
  for (const Encoded& e : encoded) {
    zev::append_be32(out, title::kSampleDataTag);
    zev::append_be32(out, static_cast<uint32_t>(title::kChunkHeaderBytes + e.data.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  // Offsets and sizes were narrowed to 32 bits above. A value too large for that means a file over
  // this limit, so no file with a cut field gets through.
  if (out.size() > 0xFFFFFFFFull) {
    *error = set.where + ": set " + set.name + " is larger than 4 GB";
    return false;
  }
  return true;
}

// A fault in any input text means no set is written. A fault while encoding or writing comes later
// and leaves the files of the sets before it in place.
bool CompileSets(const std::vector<std::string>& set_files, const std::string& out_dir,
                 std::string* error, std::vector<std::string>* written) {
  std::vector<SetSource> sets;
  for (const std::string& file : set_files) {
    if (!ParseSetFile(file, &sets, error)) return false;
  }
  std::error_code ec;
  // A directory that already exists is no error; one that cannot be made shows up when the
  // temporary file fails to open.
  fs::create_directories(out_dir, ec);
  for (const SetSource& set : sets) {
    std::vector<uint8_t> bytes;
    if (!BuildSetFile(set, &bytes, error)) return false;
    const fs::path target = fs::path(out_dir) / (set.name + title::kSampleFileExtension);
    // Written beside the target and then renamed, so an interrupted write never leaves a
    // half-finished file under the final name.
    const fs::path temporary = target.string() + ".tmp";
    {
      // The inner scope closes the stream before the rename, which flushes it and lets go of the
      // file; Windows may refuse to rename an open one.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        *error = temporary.string() + ": cannot be written";
        return false;
      }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
      *error = target.string() + ": " + ec.message();
      return false;
    }
    // The list is optional and gains a name only after the rename, so even after a failure it
    // names finished files only.
    if (written) written->push_back(target.string());
  }
  return true;
}

}  // namespace prismora::samplec
