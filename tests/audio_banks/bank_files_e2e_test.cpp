// The game data folder the build writes holds every bank and sample set, byte for byte what the
// sources give when built again (the build is reproducible, and nothing stale is shipped).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/audio_banks/bank_content.h"
#include "tools/samplec/samplec.h"

namespace prismora::test {
namespace {

namespace fs = std::filesystem;

TEST(BankFiles, TheGameDataHoldsEveryBankAndSetAsItsSourcesBuildThem) {
  const BankContent& content = BankContent::Get();
  ASSERT_EQ(content.error(), "");
  // The content's folder holds the shipped sets: compile them again here.
  TempDir sets;
  std::vector<std::string> built;
  std::string error;
  ASSERT_TRUE(samplec::CompileSets(content.set_sources(), sets.path().string(), &error, &built))
      << error;
  for (const BankImage& bank : content.banks()) {
    built.push_back((content.audio_folder() / (bank.stem + ".aob")).string());
  }
  const fs::path shipped = BankContent::shipped_audio_folder();
  int files = 0;
  for (const fs::path file : built) {
    SCOPED_TRACE(file.filename().string());
    const fs::path ships = shipped / file.filename();
    ASSERT_TRUE(fs::exists(ships)) << "the build does not ship it";
    EXPECT_TRUE(ReadFile(ships) == ReadFile(file)) << "the shipped file differs";
    ++files;
  }
  EXPECT_GE(files, 9 + 8);  // nine banks and their sets
}

}  // namespace
}  // namespace prismora::test
