/*
 * Gathers the sound content that the tests share. On first use the constructor copies the compiled
 * sample sets into a temporary audio folder, then assembles each bank source, writing its image
 * there and keeping it in memory. The first fault fills error_ and ends the work, leaving banks_
 * partial, so callers check error() before they read banks.
 */
#include "tests/audio_banks/bank_content.h"

#include <algorithm>

#include "audio/sources/sample_file.h"
#include "tools/aobjc/aobjc.h"

namespace prismora::test {

namespace fs = std::filesystem;

std::vector<std::string> ContentSources(const std::string& folder) {
  std::vector<std::string> files;
  for (const fs::directory_entry& e :
       fs::directory_iterator(fs::path(PRISMORA_SOURCE_DIR) / "content" / "audio" / folder)) {
    if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt") {
      files.push_back(e.path().string());
    }
  }
  // Directory iteration has no specified order; sorting keeps the order of banks and sets the same
  // on each run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ConsoleStem(const std::string& console_file) {
  // A colon also ends the path part, so "game:bank_3.aob" is cut after index 4 and gives "bank_3".
  const size_t slash = console_file.find_last_of("\\:");
  std::string name = slash == std::string::npos ? console_file : console_file.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

BankContent::BankContent() {
  set_sources_ = ContentSources("samples");
  std::error_code ec;
  fs::create_directories(audio_folder(), ec);
  size_t sets = 0;
  // With ec passed, a missing folder yields an empty loop instead of an exception, and the zero
  // count below reports it.
  for (const fs::directory_entry& e : fs::directory_iterator(shipped_audio_folder(), ec)) {
    if (e.path().extension() != title::kSampleFileExtension) continue;
    if (!fs::copy_file(e.path(), audio_folder() / e.path().filename(), ec)) {
      error_ = e.path().string() + ": " + ec.message();
      return;
    }
    ++sets;
  }
  if (sets == 0) {
    error_ = shipped_audio_folder().string() + ": no sample sets (build the sample_sets target)";
    return;
  }
  for (const std::string& source : ContentSources("banks")) {
    BankImage bank;
    bank.stem = fs::path(source).stem().string();
    bank.source_path = source;
    bank.source_text = ReadFile(source);
    const aobjc::Result result = aobjc::Assemble({{source, bank.source_text}});
    if (!result.errors.empty()) {
      error_ = result.errors.front();
      return;
    }
    bank.image = result.image;
    WriteFile(audio_folder() / (bank.stem + ".aob"),
              std::string(bank.image.begin(), bank.image.end()));
    banks_.push_back(std::move(bank));
  }
}

const BankContent& BankContent::Get() {
  static const BankContent content;  // its folder goes at exit
  return content;
}

fs::path BankContent::shipped_audio_folder() {
  return fs::path(PRISMORA_BIN_DIR) / "game" / "audio";
}

// The pointer stays valid until exit, since banks_ does not change after construction.
const BankImage* BankContent::ForFile(const std::string& console_file) const {
  const std::string stem = ConsoleStem(console_file);
  for (const BankImage& bank : banks_) {
    if (bank.stem == stem) return &bank;
  }
  return nullptr;
}

}  // namespace prismora::test
