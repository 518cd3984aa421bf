// The game data folder the build writes holds every bank and sample set, byte for byte what the
// sources give when built again (the build is reproducible, and nothing stale is shipped).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/audio_banks/bank_content.h"

namespace prismora::test {
namespace {

namespace fs = std::filesystem;

TEST(BankFiles, TheGameDataHoldsEveryBankAndSetAsItsSourcesBuildThem) {
  const BankContent& content = BankContent::Get();
  ASSERT_EQ(content.error(), "");
  const fs::path shipped = fs::path(PRISMORA_BIN_DIR) / "game" / "audio";
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(content.audio_folder())) {
    SCOPED_TRACE(e.path().filename().string());
    const fs::path built = shipped / e.path().filename();
    ASSERT_TRUE(fs::exists(built)) << "the build does not ship it";
    EXPECT_TRUE(ReadFile(built) == ReadFile(e.path())) << "the shipped file differs";
    ++files;
  }
  EXPECT_GE(files, 9 + 8);  // nine banks and their sets
}

}  // namespace
}  // namespace prismora::test
