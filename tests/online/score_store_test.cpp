// The local service's leaderboards and achievements on disk: the best-rating rule, the order of
// ranks, the pages around a player, and bad rows dropped with their fault and line while the
// rows that check stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/online/score_store.h"
#include "tests/support/e2e.h"

namespace score_store_test {

namespace fs = std::filesystem;
namespace online = zev::online;
using prismora::test::ReadFile;
using prismora::test::TempDir;
using prismora::test::WriteFile;

// All three ids have the top bit set, so they only survive if they are handled as unsigned 64-bit
// values. In the boards file they appear as 16 hex digits, which is why kAda matches the
// A000000000000001 of the rows below.
constexpr uint64_t kAda = 0xA000000000000001;
constexpr uint64_t kBob = 0xB000000000000002;
constexpr uint64_t kCyd = 0xC000000000000003;

// Keeps the order of the rows, so one comparison of the result checks a whole ranking.
std::vector<uint64_t> Xuids(const std::vector<online::RankedRow>& rows) {
  std::vector<uint64_t> out;
  for (const auto& r : rows) out.push_back(r.xuid);
  return out;
}

// Each case plays its writes in order against one player on one board. writes and answers are
// paired by index and must have the same length.
TEST(ScoreStore, ABoardKeepsEachPlayersBestRating) {
  struct Case {
    const char* what;
    std::vector<int64_t> writes;
    std::vector<online::RatingWrite> answers;
    int64_t kept;
  };
  using W = online::RatingWrite;
  // Only a strictly higher rating replaces the stored one. The -5 case separates "no entry" from
  // "rating 0": if a missing row counted as 0, -5 would be kept out.
  const Case cases[] = {
      {"a first rating is stored", {500}, {W::kStored}, 500},
      {"a higher one replaces it", {500, 700}, {W::kStored, W::kStored}, 700},
      {"a lower one is kept out", {700, 300}, {W::kStored, W::kKept}, 700},
      {"an equal one is kept out", {700, 700}, {W::kStored, W::kKept}, 700},
      {"a negative first rating is still an entry", {-5}, {W::kStored}, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case keeps one case's ratings out of the next. It is declared before the
    // store, so it outlives it.
    TempDir dir;
    online::ScoreStore store(dir.path());
    // Nothing has been written yet, so a true answer also means that a missing boards file is no
    // fault.
    ASSERT_TRUE(store.LoadBoards());
    for (size_t i = 0; i < c.writes.size(); ++i) {
      EXPECT_EQ(store.WriteRating(2, kAda, "Ada", c.writes[i]), c.answers[i]);
    }
    // Ranks count from 1. RowOf answers rank 0 for a player without a row, as the check on board 3
    // relies on.
    EXPECT_EQ(store.RowOf(2, kAda).rating, c.kept);
    EXPECT_EQ(store.RowOf(2, kAda).rank, 1u);
    EXPECT_EQ(store.RowOf(3, kAda).rank, 0u) << "other boards untouched";
    // A new store over the same folder (a new run) reads the same.
    online::ScoreStore again(dir.path());
    // The first store is still alive here, so this passes only if each accepted rating reached the
    // disk during WriteRating, not when the store is destroyed.
    ASSERT_TRUE(again.LoadBoards());
    EXPECT_EQ(again.RowOf(2, kAda).rating, c.kept);
  }
}

TEST(ScoreStore, RanksFollowRatingThenTheEarlierWrite) {
  TempDir dir;
  online::ScoreStore store(dir.path());
  store.WriteRating(0, kAda, "Ada", 100);
  store.WriteRating(0, kBob, "Bob", 300);
  store.WriteRating(0, kCyd, "Cyd", 100);
  // Ada and Cyd tie at 100, and Ada's write came first, so she stands ahead of Cyd.
  EXPECT_EQ(Xuids(store.ByRank(0, 1, 10)), (std::vector<uint64_t>{kBob, kAda, kCyd}));
  // Ada raises her rating to Bob's: Bob wrote 300 first and keeps rank 1.
  store.WriteRating(0, kAda, "Ada", 300);
  // A tie is settled by when the current rating was written, not by when the player first
  // appeared. Ada's first write came before Bob's, but her 300 came after his, so she stays
  // second.
  const std::vector<online::RankedRow> rows = store.ByRank(0, 1, 10);
  EXPECT_EQ(Xuids(rows), (std::vector<uint64_t>{kBob, kAda, kCyd}));
  // Equal ratings do not share a rank: Bob and Ada both hold 300 at ranks 1 and 2, and Cyd follows
  // at 3.
  EXPECT_EQ(rows[2].rank, 3u);
  EXPECT_EQ(rows[1].name, "Ada");
  EXPECT_EQ(store.Total(0), 3u);
  online::ScoreStore again(dir.path());
  ASSERT_TRUE(again.LoadBoards());
  // Bob and Ada are still tied after the reload, so the file has to carry the order of writes as
  // well as the ratings.
  EXPECT_EQ(Xuids(again.ByRank(0, 1, 10)), Xuids(rows)) << "the order survives a new run";
}

TEST(ScoreStore, ReadsByRankAndAroundAPlayer) {
  TempDir dir;
  online::ScoreStore store(dir.path());
  // 25 players, player i rated 1000 - i: rank i + 1.
  for (uint64_t i = 0; i < 25; ++i) {
    // The cast keeps the subtraction signed, as ratings are. For i = 16 the player is 0x110 with
    // rating 984, at rank 17.
    store.WriteRating(1, 0x100 + i, "P" + std::to_string(i), 1000 - static_cast<int64_t>(i));
  }
  struct Case {
    const char* what;
    uint32_t start_rank;
    uint64_t pivot;
    uint32_t first_rank;
    size_t rows;
  };
  // Pages around a player are fixed blocks of ten, not windows centred on the player. Rank 17
  // falls in the block that starts at (17 - 1) / 10 * 10 + 1 = 11, and rank 25 in the one starting
  // at 21, which has only five rows left.
  const Case cases[] = {
      {"by rank from the top", 1, 0, 1, 10},
      {"by rank from rank 21: the last five", 21, 0, 21, 5},
      {"by rank past the end: none", 30, 0, 0, 0},
      {"around rank 3: the first page", 0, 0x102, 1, 10},
      {"around rank 17: the second page", 0, 0x110, 11, 10},
      {"around rank 25: the short last page", 0, 0x118, 21, 5},
      {"around a player without an entry: none", 0, 0x999, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A pivot of 0 marks a read by rank; start_rank is then used and otherwise ignored.
    const std::vector<online::RankedRow> rows =
        c.pivot != 0 ? store.AroundPlayer(1, c.pivot, 10) : store.ByRank(1, c.start_rank, 10);
    ASSERT_EQ(rows.size(), c.rows);
    // An empty page has no front row, so the first_rank of 0 in those cases is only a filler.
    if (!rows.empty()) {
      EXPECT_EQ(rows.front().rank, c.first_rank);
    }
  }
  // Asking for 0x999, who has no entry, must not create one.
  EXPECT_EQ(store.Total(1), 25u);
}

TEST(ScoreStore, ABadRowIsDroppedAndCopiedAsideAndTheGoodRowsStay) {
  const std::string good = "0 A000000000000001 500 1 Ada\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // Each text has one good row and then one row that breaks a single rule. The long name has 16
  // characters, just one over the limit. In the last case the earlier row of the player stands and
  // the later one is the bad row.
  const Case cases[] = {
      {"a board outside 0..5", good + "6 B000000000000002 10 2 Bob\n"},
      {"an XUID that is not 16 hex digits", good + "1 B0002 10 2 Bob\n"},
      {"an XUID of 0", good + "1 0000000000000000 10 2 Bob\n"},
      {"a rating that is no number", good + "1 B000000000000002 ten 2 Bob\n"},
      {"an order of 0", good + "1 B000000000000002 10 0 Bob\n"},
      {"no name", good + "1 B000000000000002 10 2\n"},
      {"a name over 15 characters", good + "1 B000000000000002 10 2 ABCDEFGHIJKLMNOP\n"},
      {"a second entry of a player on one board", good + "0 A000000000000001 9 2 Ada\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    online::ScoreStore store(dir.path());
    // The store already exists when the file is written, so the rows have to be read by LoadBoards
    // and not by the constructor.
    WriteFile(store.BoardsPath(), "# board xuid rating order name\n" + c.text);
    // False means that something was dropped, not that nothing was loaded.
    EXPECT_FALSE(store.LoadBoards());
    EXPECT_EQ(store.Total(0), 1u) << "the good row stays";
    // Appending with += gives the full file name plus ".bad"; the / operator would name an entry
    // inside a folder instead.
    fs::path aside = store.BoardsPath();
    aside += ".bad";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadFile(aside), "# board xuid rating order name\n" + c.text) << "nothing lost";
    // The fault names its line: the bad entry is the text's second line.
    std::vector<online::BoardEntry> boards[online::kBoardCount];
    std::vector<online::BadLine> bad;
    EXPECT_FALSE(online::ParseBoardsFile(c.text, boards, &bad));
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].line, 2u);
    // The file was rewritten with the good row: the next start finds nothing bad.
    EXPECT_TRUE(store.LoadBoards());
    EXPECT_EQ(store.Total(0), 1u);
    // The dropped row leaves nothing behind that blocks a new entry for Bob.
    EXPECT_EQ(store.WriteRating(0, kBob, "Bob", 1), online::RatingWrite::kStored);
    EXPECT_EQ(store.Total(0), 2u);
    EXPECT_TRUE(fs::exists(aside)) << "the copy aside stays";
  }
}

TEST(ScoreStore, AchievementsAreKeptOncePerIdAndABadRowCostsOnlyItself) {
  TempDir dir;
  online::ScoreStore store(dir.path());
  std::vector<uint32_t> added;
  // The repeated 5 in one call is reported and stored once.
  ASSERT_TRUE(store.AddAchievements(kAda, {1, 5, 5}, 111, &added));
  EXPECT_EQ(added, (std::vector<uint32_t>{1, 5}));
  // added is replaced by each call, not extended: 1 and 5 from the first call are gone. Ids 13 and
  // 0 are skipped without making the call fail.
  ASSERT_TRUE(store.AddAchievements(kAda, {5, 12, 13, 0}, 222, &added));
  EXPECT_EQ(added, (std::vector<uint32_t>{12})) << "held ids and ids outside 1..12 add nothing";
  const std::map<uint32_t, int64_t> held = store.Achievements(kAda);
  // Id 5 was sent again at 222 but keeps 111, the time it was first earned.
  EXPECT_EQ(held, (std::map<uint32_t, int64_t>{{1, 111}, {5, 111}, {12, 222}}));
  EXPECT_TRUE(store.Achievements(kBob).empty());

  // Bob's achievements were already read as empty above, so the next read has to look at the file
  // again. Of the two rows for id 3, the first wins.
  WriteFile(store.AchievementsPath(kBob), "3 100\n3 200\n");
  EXPECT_EQ(store.Achievements(kBob), (std::map<uint32_t, int64_t>{{3, 100}}));
  fs::path aside = store.AchievementsPath(kBob);
  aside += ".bad";
  // Reading is enough to set the bad file aside; achievements need no separate load call.
  EXPECT_EQ(ReadFile(aside), "3 100\n3 200\n");
  std::map<uint32_t, int64_t> parsed;
  std::vector<online::BadLine> bad;
  EXPECT_FALSE(online::ParseAchievementsFile("4 1\n13 1\n", &parsed, &bad));
  ASSERT_EQ(bad.size(), 1u);
  // The reported text is the row without its line break.
  EXPECT_EQ(bad[0].line, 2u);
  EXPECT_EQ(bad[0].why, "the achievement is not 1 to 12");
  EXPECT_EQ(bad[0].text, "13 1");
}

// Both files are mendable by hand, and several editors save UTF-8 with a byte-order mark before
// the first line: the file reads as it would without it, its first row included, and is left as
// it is. A second mark is no part of any row.
TEST(ScoreStore, AFileSavedWithAByteOrderMarkKeepsItsFirstRow) {
  // The mark is a string of its own because a hex escape takes in all hex digits that follow.
  // Written in one literal with a row, "\xBF" and a leading "0" would merge into one escape.
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string text;  // after the mark
    size_t rows;       // read from it
    bool good;         // read without a bad row
  };
  // Only one mark is skipped. A second one stays attached to the first field, "0" here, which then
  // is no board number, so the row is dropped.
  const Case boards[] = {
      {"boards, a row first", "0 A000000000000001 500 1 Ada\n1 B000000000000002 9 2 Bob\n", 2,
       true},
      {"boards, the header first", "# board xuid rating order name\n0 A000000000000001 5 1 Ada\n",
       1, true},
      {"boards, a second mark", mark + "0 A000000000000001 500 1 Ada\n", 0, false},
  };
  for (const Case& c : boards) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    online::ScoreStore store(dir.path());
    WriteFile(store.BoardsPath(), mark + c.text);
    EXPECT_EQ(store.LoadBoards(), c.good);
    // The two-row case puts one row on board 0 and one on board 1, hence the sum.
    EXPECT_EQ(store.Total(0) + store.Total(1), c.rows);
    fs::path aside = store.BoardsPath();
    aside += ".bad";
    EXPECT_EQ(fs::exists(aside), !c.good);
    // A file with a bad row is rewritten by the load, so only the good ones can be compared byte
    // for byte, mark included.
    if (c.good) {
      EXPECT_EQ(ReadFile(store.BoardsPath()), mark + c.text) << "left as it is";
    }
  }
  const Case awards[] = {
      {"awards, a row first", "3 100\n7 200\n", 2, true},
      {"awards, the header first", "# id seconds-since-1970\n3 100\n", 1, true},
      {"awards, a second mark", mark + "3 100\n", 0, false},
  };
  for (const Case& c : awards) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    online::ScoreStore store(dir.path());
    WriteFile(store.AchievementsPath(kAda), mark + c.text);
    // Achievements returns no verdict on the file, so the copy aside is the only sign of a bad row
    // here.
    EXPECT_EQ(store.Achievements(kAda).size(), c.rows);
    fs::path aside = store.AchievementsPath(kAda);
    aside += ".bad";
    EXPECT_EQ(fs::exists(aside), !c.good);
    if (c.good) {
      EXPECT_EQ(ReadFile(store.AchievementsPath(kAda)), mark + c.text);
    }
  }
}

}  // namespace score_store_test
