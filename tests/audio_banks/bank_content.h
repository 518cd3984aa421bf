// The title's sound content: every bank source assembled the way the build assembles it, into one
// game data folder (its audio folder) beside the sample sets the build compiled, once per test
// program. Compiling the sets renders minutes of sound, the most of a suite's time, so every test
// program reads the build's (BankFiles checks they are what their sources give). Tests read the
// banks by the file and graph names of the title's own bank names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace prismora::test {

struct BankImage {
  std::string stem;          // "bank_3": the source's and the image's file name
  std::string source_path;
  std::string source_text;
  std::vector<uint8_t> image;
};

class BankContent {
 public:
  // Built on first use; a fault (an assembler message, or no sets built) is kept in error().
  static const BankContent& Get();

  const std::filesystem::path& game_root() const { return dir_.path(); }
  std::filesystem::path audio_folder() const { return dir_ / "audio"; }
  const std::string& error() const { return error_; }
  const std::vector<BankImage>& banks() const { return banks_; }
  // The bank whose image a console file name of the title names ("game:\\audio\\bank_3.aob"),
  // or null.
  const BankImage* ForFile(const std::string& console_file) const;
  // The game data folder of the build, whose audio folder holds the compiled sample sets.
  static std::filesystem::path shipped_audio_folder();
  // Every sample set source (content/audio/samples/*.txt), sorted.
  const std::vector<std::string>& set_sources() const { return set_sources_; }

 private:
  BankContent();
  TempDir dir_;
  std::string error_;
  std::vector<BankImage> banks_;
  std::vector<std::string> set_sources_;
};

// Sources of a content folder (*.txt but the CMake list), sorted.
std::vector<std::string> ContentSources(const std::string& folder);
// The bare file name of a console path: "game:\\audio\\bank_3.aob" -> "bank_3".
std::string ConsoleStem(const std::string& console_file);

}  // namespace prismora::test
