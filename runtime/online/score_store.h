// The local service's leaderboards and achievements, under the user data root:
//   online/leaderboards.txt          one line per entry: board xuid rating order name
//   profiles/<xuid>/achievements.txt one line per award: id seconds-since-1970
// Lines starting with '#' are comments. Every write replaces the file crash-safe (see
// WriteFileDurably). A row that fails its checks costs only itself: it is logged with its line,
// the file as it was is copied aside once (".bad") and rewritten with the rows that check. A file
// that cannot be read at all is set aside whole and the store goes on without it.
//
// A board keeps each player's best rating: a lower rating written later changes nothing. Of equal
// ratings the one written first ranks higher ("order" counts the writes that changed a board).
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/online/profile_store.h"

namespace zev::online {

inline constexpr uint32_t kBoardCount = 6;
inline constexpr uint32_t kAchievementIdMax = 12;

struct BoardEntry {
  uint64_t xuid = 0;
  int64_t rating = 0;
  uint64_t order = 0;
  std::string name;
};

// A row as the reads give it: rank 1 = best, 0 = no entry.
struct RankedRow {
  uint64_t xuid = 0;
  uint32_t rank = 0;
  int64_t rating = 0;
  std::string name;
};

enum class RatingWrite { kStored, kKept, kFailed };

class ScoreStore {
 public:
  explicit ScoreStore(std::filesystem::path user_data_root);

  // Removes temporary files an interrupted save left in online/, then reads the boards file
  // (absent: empty boards). False when a row or the whole file failed its checks; the rows that
  // check are kept either way.
  bool LoadBoards();

  // kStored when the rating is the player's first or above their best (the file rewritten),
  // kKept when it is not above, kFailed when the file could not be written (the boards in memory
  // stay as they were, logged).
  RatingWrite WriteRating(uint32_t board, uint64_t xuid, std::string_view name, int64_t rating);

  // Entries on the board.
  uint32_t Total(uint32_t board) const;
  // Up to `rows` rows from rank start_rank (1-based) on.
  std::vector<RankedRow> ByRank(uint32_t board, uint32_t start_rank, uint32_t rows) const;
  // The page of `rows` rows that holds the player (pages start at ranks 1, rows + 1, ...); none
  // when the player has no entry.
  std::vector<RankedRow> AroundPlayer(uint32_t board, uint64_t xuid, uint32_t rows) const;
  // The player's row; rank 0 and rating 0 when the player has no entry.
  RankedRow RowOf(uint32_t board, uint64_t xuid) const;

  // The player's awards, id -> time; a bad row costs only itself (as for the boards).
  std::map<uint32_t, int64_t> Achievements(uint64_t xuid);
  // Adds the ids not yet held (time `now`); the ids added in *added. False (logged, nothing
  // changed) when the file could not be written.
  bool AddAchievements(uint64_t xuid, const std::vector<uint32_t>& ids, int64_t now,
                       std::vector<uint32_t>* added);

  // From now on nothing is written, renamed or removed (as ProfileStore::StopWriting): a rating
  // or award is then kFailed / false without a word.
  void StopWriting();

  // Whether the store found the file and would not read it (see RefusedFiles): it reads as empty
  // and writes to it fail without a word, as after StopWriting.
  bool Refuses(const std::filesystem::path& file) const { return refused_.Holds(file); }

  std::filesystem::path BoardsPath() const;
  std::filesystem::path AchievementsPath(uint64_t xuid) const;

 private:
  // The board's entries, best first (boards are kept sorted).
  std::vector<const BoardEntry*> Sorted(uint32_t board) const;
  bool SaveBoardsLocked(const std::vector<BoardEntry> (&boards)[kBoardCount]);
  bool SaveAchievements(uint64_t xuid, const std::map<uint32_t, int64_t>& awards);
  std::map<uint32_t, int64_t> AchievementsLocked(uint64_t xuid);

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::vector<BoardEntry> boards_[kBoardCount];
  uint64_t next_order_ = 1;
  bool writes_ = true;
  RefusedFiles refused_;
};

// Parsers of the two files: every row that checks goes into boards or awards, every other into
// *bad (may be null). A last row without its line end was cut short by the writer and is bad.
// True when every row checked.
bool ParseBoardsFile(std::string_view text, std::vector<BoardEntry> (&boards)[kBoardCount],
                     std::vector<BadLine>* bad);
bool ParseAchievementsFile(std::string_view text, std::map<uint32_t, int64_t>* awards,
                           std::vector<BadLine>* bad);

}  // namespace zev::online
