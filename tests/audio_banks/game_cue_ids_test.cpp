// Every cue id that the game's code plays has a name, so some bank can sound it: the ids are read
// from the code itself (its cue constants, the spawn factory's table of cues and literal plays),
// so a new cue in the game that no table names fails here instead of playing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "audio/cues/audio_bank_names.h"
#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

namespace fs = std::filesystem;

// Cue constants the code offsets by a small number (a player, a look or a combo step): the
// constant's name and how many ids from it on are played.
const std::map<std::string, int> kCueSpans = {
    {"kCueLeaderBase", 4}, {"kCueJoinVersusBase", 4}, {"kCueLookShotBase", 4},
    {"kCueGateCombo", 5}};

// The cue ids of the title's code, with where each was found.
std::map<int, std::string> PlayedCueIds() {
  std::map<int, std::string> ids;
  const std::regex constant(R"(\bint32_t\s+(kCue\w*)\s*=\s*(\d+)\s*;)");
  const std::regex literal(R"(audio_play_cue\((\d+)\))");
  // Tables of cue ids: the spawn factory's per kind, the power-up effects' per effect.
  const std::regex cue_table(R"((kSpawnCues|kPowerUpEffectCues)\[[^\]]*\]\s*=\s*\{([^}]*)\})");
  const std::regex number(R"(\b(\d+)\b)");
  for (const fs::directory_entry& e :
       fs::recursive_directory_iterator(fs::path(PRISMORA_SOURCE_DIR) / "title")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    if (e.path().filename() == "audio_bank_names.cpp") continue;
    const std::string text = ReadFile(e.path());
    if (text.find("Cue") == std::string::npos && text.find("_cue(") == std::string::npos) continue;
    const std::string where = e.path().filename().string();
    for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m) {
      const int id = std::stoi((*m)[2]);
      const auto span = kCueSpans.find((*m)[1]);
      const int count = span == kCueSpans.end() ? 1 : span->second;
      for (int k = 0; k < count; ++k) ids.emplace(id + k, where + " " + (*m)[1].str());
    }
    for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
      ids.emplace(std::stoi((*m)[1]), where);
    }
    for (std::sregex_iterator m(text.begin(), text.end(), cue_table), end; m != end; ++m) {
      const std::string list = (*m)[2];
      for (std::sregex_iterator n(list.begin(), list.end(), number), e2; n != e2; ++n) {
        ids.emplace(std::stoi((*n)[1]), where + " " + (*m)[1].str());
      }
    }
  }
  return ids;
}

TEST(GameCueIds, EveryCueTheGamePlaysHasAName) {
  std::set<int> named;
  for (const title::AudioNameEntry* e = title::kAudioCueNames; e->name; ++e) named.insert(e->id);
  const std::map<int, std::string> played = PlayedCueIds();
  // The scan must see the code: a shot, a kill, a menu move, a spawn from the factory's table,
  // a combo step past its constant and the power-up effects' table (cues 97 to 102).
  for (int id : {5, 2, 22, 48, 46, 97, 98, 99, 100, 101, 102}) {
    EXPECT_TRUE(played.count(id)) << "the scan missed cue " << id;
  }
  for (const auto& [id, where] : played) {
    EXPECT_TRUE(named.count(id)) << "cue " << id << " (" << where << ") has no name";
  }
  // The cue manager's own cues: start-up, the front end's music, leaving a game and each
  // mode's start.
  for (int id : {38, 0, 28, 29, 30, 31, 32, 33, 34}) {
    EXPECT_TRUE(named.count(id)) << "cue " << id << " has no name";
  }
}

}  // namespace
}  // namespace prismora::test
