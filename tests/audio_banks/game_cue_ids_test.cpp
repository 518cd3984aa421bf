// Every cue the game plays is named by the one cue table (audio/cues/cue_ids.h), from which both
// the code's names and the banks' name table are made: the code holds no cue number of its own
// (a numbered constant, a number handed to a cue call or a table of numbered cues), and the table
// gives each id one name and each name one id.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "audio/cues/audio_bank_names.h"
#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

namespace fs = std::filesystem;

// Where a cue number could hide in the code, by the shape that would hold it.
struct NumberShape {
  const char* what;
  std::regex pattern;
};

// The places in `text` that hold a cue number, each with its shape.
std::vector<std::string> CueNumbers(const std::string& text) {
  static const NumberShape kShapes[] = {
      {"a numbered cue constant",
       std::regex(R"(\bint32_t\s+(kCue[A-Z]\w*|k\w*Cue)\s*=\s*\d+\s*;)")},
      {"a number handed to a cue call",
       std::regex(R"(\b(audio_play_cue|audio_bank_play_cue|menu_play_cue|object_cue|)"
                  R"(actor_play_cue|audio_cue_record_append)\(\s*([^,()]+,\s*)?\d+\s*\))")},
      {"a table of numbered cues", std::regex(R"(\bk\w*Cues\[[^\]]*\]\s*=\s*\{[^}]*\b\d+\b)")},
  };
  std::vector<std::string> found;
  for (const NumberShape& s : kShapes) {
    for (std::sregex_iterator m(text.begin(), text.end(), s.pattern), end; m != end; ++m) {
      found.push_back(std::string(s.what) + ": " + m->str());
    }
  }
  return found;
}

TEST(GameCueIds, TheScanFindsEachShapeOfCueNumber) {
  const std::map<std::string, size_t> cases = {
      {"inline constexpr int32_t kCueWave = 39;", 1},
      {"constexpr int32_t kAudioLeaveCue = 28;", 1},
      {"audio_play_cue(38);", 1},
      {"audio_bank_play_cue(&banks.a, 24);", 1},
      {"constexpr int32_t kSpawnCues[4] = {kNoCue, 10, 11, 13};", 1},
      {"constexpr int32_t kNoCue = -1;", 0},
      {"inline constexpr int32_t kWallCueFrames = 2;", 0},
      {"audio_play_cue(kCueStartupChime);", 0},
      {"object_cue(kCueGateCombo1 + step - 1);", 0},
      {"constexpr int32_t kSpawnCues[2] = {kNoCue, kCueSpawnChaser};", 0},
  };
  for (const auto& [text, count] : cases) {
    EXPECT_EQ(CueNumbers(text).size(), count) << text;
  }
}

TEST(GameCueIds, TheTitlePlaysCuesByNameOnly) {
  for (const fs::directory_entry& e :
       fs::recursive_directory_iterator(fs::path(PRISMORA_SOURCE_DIR) / "title")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    for (const std::string& where : CueNumbers(ReadFile(e.path()))) {
      ADD_FAILURE() << e.path().lexically_relative(PRISMORA_SOURCE_DIR).string() << ": " << where;
    }
  }
}

TEST(GameCueIds, EachCueHasOneNameAndEachNameOneCue) {
  std::map<int, std::string> by_id;
  std::set<std::string> names;
  for (const title::AudioNameEntry* e = title::kAudioCueNames; e->name; ++e) {
    EXPECT_GE(e->id, 0) << e->name;
    EXPECT_LT(e->id, title::kAudioCueCount) << e->name;
    EXPECT_TRUE(by_id.emplace(e->id, e->name).second)
        << "cue " << e->id << " is both " << by_id[e->id] << " and " << e->name;
    EXPECT_TRUE(names.insert(e->name).second) << e->name << " names two cues";
  }
}

}  // namespace
}  // namespace prismora::test
