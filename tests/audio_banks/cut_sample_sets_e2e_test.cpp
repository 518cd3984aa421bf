// Sample sets cut short on disk while four players fire (an in-place copy over the game data):
// their lost pages read as zeros, so every sound of a cut set is refused at its start. The game
// plays on, and the log names each set once and counts the rest at the end, instead of a line a
// sound (hundreds in a few seconds of play).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

// The four players are under way from about frame 300 of the timeline.
constexpr int kCutRunExitFrame = 900;
// Far fewer refused sounds than the shots, kills and bombs of ten seconds of four players: a
// run with fewer cut its sets too late to show anything, and is made again.
constexpr int kFewestRefusedSounds = 50;

TEST(CutSampleSets, EachSetCutWhileFourPlayersFireIsSaidOnceAndTheRestCounted) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    TempDir dir;
    const auto game = dir / "game";
    std::filesystem::copy(BinFolder() / "game", game, std::filesystem::copy_options::recursive);
    const auto log_file = dir / "run.log";
    RunOptions options;
    options.args = {"--game_data_root=" + game.string(),
                    "--gpu_plugin=",
                    "--frame_pacing=false",
                    "--virtual_clock=true",
                    "--log_level=debug",
                    "--log_file=" + log_file.string(),
                    "--input_replay=" + std::string(PRISMORA_TEST_DATA_DIR) +
                        "/audio_banks/fixtures/listen-four.txt",
                    "--exit_after_frames=" + std::to_string(kCutRunExitFrame),
                    // Rendered in lockstep with the frames: the same sounds start in every run.
                    "--audio_capture_wav=" + (dir / "run.wav").string()};
    // Cut once start-up is over (every bank has loaded its sets), before the players join.
    bool cut = false;
    const RunResult run = RunCuttingFiles(
        options, game / "audio",
        [](const std::filesystem::path& file) { return file.extension() == ".smp"; },
        [&] { return ReadFile(log_file).find("game_init done") != std::string::npos; }, &cut);
    ASSERT_TRUE(cut) << run.Describe();
    ASSERT_EQ(run.signal, 0) << run.Describe();
    ASSERT_EQ(run.exit_status, 0) << run.Describe();

    const std::vector<std::string> said =
        LogMatches(run.log, std::regex(R"(sample data set (\S+): a sound refused at its start)"));
    const std::vector<std::string> counted = LogMatches(
        run.log, std::regex(R"((\d+) more sample lookups or starts failed in the \d+ data sets)"));
    const size_t per_sound =
        LogMatches(run.log, std::regex(R"((ADPCM cursor): data start)")).size();
    if (said.size() + per_sound + (counted.empty() ? 0 : std::stoul(counted[0])) <
        static_cast<size_t>(kFewestRefusedSounds)) {
      continue;  // the cut came after the sounds
    }
    EXPECT_EQ(per_sound, 0u) << "a line a refused sound";
    const std::set<std::string> sets(said.begin(), said.end());
    EXPECT_EQ(said.size(), sets.size()) << "a set said more than once";
    EXPECT_GE(sets.size(), 3u) << "the players', the enemies' and the events' sets at least";
    ASSERT_EQ(counted.size(), 1u) << "the rest counted in one line at the end";
    EXPECT_GE(std::stoul(counted[0]), static_cast<unsigned long>(kFewestRefusedSounds));
    return;
  }
  FAIL() << "no run cut the sample sets before their sounds played";
}

}  // namespace
}  // namespace prismora::test
