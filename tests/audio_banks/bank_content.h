// The title's sound content built the way the build builds it: every sample set source compiled
// and every bank source assembled into one game data folder (its audio folder), once per test
// program. Tests read the banks by the file and graph names of the title's own bank names.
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
  // Built on first use; a fault (an assembler or compiler message) is kept in error().
  static const BankContent& Get();

  const std::filesystem::path& game_root() const { return dir_.path(); }
  std::filesystem::path audio_folder() const { return dir_ / "audio"; }
  const std::string& error() const { return error_; }
  const std::vector<BankImage>& banks() const { return banks_; }
  // The bank whose image a console file name of the title names ("game:\\audio\\bank_3.aob"),
  // or null.
  const BankImage* ForFile(const std::string& console_file) const;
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
// The file-name part of a console path: "game:\\audio\\bank_3.aob" -> "bank_3".
std::string ConsoleStem(const std::string& console_file);

}  // namespace prismora::test
