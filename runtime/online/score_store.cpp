/*
 * Keeps ranked rating boards for player XUIDs and the awards each XUID has earned, both as plain
 * text rows on disk. The boards live in memory, sorted best first. LoadBoards fills them, the rank
 * queries read them, and WriteRating rewrites the whole file before it changes them. LoadBoards
 * has to run before the first WriteRating, or that save would replace the file's rows with a
 * nearly empty set. Awards are not cached: each call reads the player's file again. One mutex
 * covers both kinds of data, and rows that fail their checks are copied aside before a file is
 * rewritten without them.
 */
#include "runtime/online/score_store.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include <fmt/format.h>

#include "runtime/base/filesystem.h"
#include "runtime/base/string_util.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_log.h"
#include "runtime/online/profile_file.h"
#include "runtime/online/profile_store.h"

namespace zev::online {

namespace fs = std::filesystem;

namespace {

// Far above what six boards of every profile of a machine need (some 80,000 rows); a larger file
// is refused unread, as every user file is past the same size.
constexpr uintmax_t kBoardsFileMaxBytes = 4u << 20;
// Twelve awards take a few hundred bytes; a far larger file is still read row by row, so that a
// long line of junk costs only its own row, and past this it is refused unread.
constexpr uintmax_t kAchievementsFileMaxBytes = 4u << 20;
constexpr size_t kNameMaxChars = 15;

// The leading '#' makes ForEachRow skip the headers, so they need no parsing and a file without
// one still loads.
constexpr const char* kBoardsHeader = "# board xuid rating order name\n";
constexpr const char* kAchievementsHeader = "# id seconds-since-1970\n";

// Splits off the next space-separated field of line.
std::string_view NextField(std::string_view* line) {
  const size_t start = line->find_first_not_of(' ');
  if (start == std::string_view::npos) {
    *line = {};
    return {};
  }
  *line = line->substr(start);
  // Takes just one space after the field and leaves the rest of the line untouched. That lets a
  // last field hold spaces: after four calls on "0 <xuid> 1500 7 Ann Lee" the line is "Ann Lee".
  const size_t end = line->find(' ');
  std::string_view field = line->substr(0, end);
  *line = end == std::string_view::npos ? std::string_view{} : line->substr(end + 1);
  return field;
}

// The number must fill the whole text: "12x", " 12", "+12" and a value too large for T all fail,
// and so does "-1" for an unsigned T. *value may already have changed when this returns false
// ("12x" leaves 12 in it), so callers drop it then.
template <typename T>
bool ParseNumber(std::string_view text, T* value, int base = 10) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Calls row_fn(row, &why) for every line that is not empty or a comment and puts each row it
// refuses into *bad. The store ends every row it writes with a line end, so a last row without
// one was cut short by a write that never finished (a number in it may have lost digits): bad.
template <typename RowFn>
bool ForEachRow(std::string_view text, std::vector<BadLine>* bad, RowFn row_fn) {
  text = string::skip_byte_order_mark(text);  // a file mended by hand in an editor that writes one
  bool all_good = true;
  // SplitLines returns views into this copy, so it has to outlive the loop; BadLine gets its own
  // string for the same reason.
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const std::vector<std::string_view> lines = SplitLines(bytes);
  const bool cut_short = !text.empty() && text.back() != '\n';
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || line.front() == '#') continue;
    std::string why;
    // Tested before row_fn, since a shortened row can still parse: "3 17000" may be what is left
    // of "3 1700000000". An unfinished comment was already skipped above and is no fault.
    if (cut_short && i + 1 == lines.size()) {
      why = "the last row has no line end: a write was cut short";
    } else if (row_fn(line, &why)) {
      continue;
    }
    all_good = false;
    if (bad != nullptr) bad->push_back({static_cast<uint32_t>(i + 1), std::move(why), std::string(line)});
  }
  return all_good;
}

// Higher ratings come first; between equal ratings the lower order, the one stored earlier, ranks
// ahead.
bool RowOrder(const BoardEntry& a, const BoardEntry& b) {
  if (a.rating != b.rating) return a.rating > b.rating;
  return a.order < b.order;
}

RankedRow MakeRow(const BoardEntry& entry, size_t index) {
  return RankedRow{entry.xuid, static_cast<uint32_t>(index + 1), entry.rating, entry.name};
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

// Appends the rows that check to boards, in file order; LoadBoards does the sorting. A refused row
// adds nothing, and the rows after it are still read.
bool ParseBoardsFile(std::string_view text, std::vector<BoardEntry> (&boards)[kBoardCount],
                     std::vector<BadLine>* bad) {
  // The xuids each board holds, so a long file costs time in proportion to its rows.
  std::unordered_set<uint64_t> held[kBoardCount];
  // Entries the caller passed in count as held too, so a row in the text cannot add a second entry
  // for the same player.
  for (uint32_t b = 0; b < kBoardCount; ++b) {
    for (const BoardEntry& entry : boards[b]) held[b].insert(entry.xuid);
  }
  return ForEachRow(text, bad, [&](std::string_view line, std::string* why) {
    uint32_t board = 0;
    BoardEntry entry;
    const std::string_view board_text = NextField(&line);
    const std::string_view xuid_text = NextField(&line);
    const std::string_view rating_text = NextField(&line);
    const std::string_view order_text = NextField(&line);
    if (!ParseNumber(board_text, &board) || board >= kBoardCount) {
      *why = fmt::format("the board is not 0 to {}", kBoardCount - 1);
      return false;
    }
    // The length is checked apart from the value because ParseNumber would also take a shorter
    // number such as "1F". Lower-case digits pass here, though the store writes upper-case ones.
    if (xuid_text.size() != 16 || !ParseNumber(xuid_text, &entry.xuid, 16) || entry.xuid == 0) {
      *why = "the xuid is not 16 hex digits other than 0";
      return false;
    }
    if (!ParseNumber(rating_text, &entry.rating)) {
      *why = "the rating is not a whole number of at most 19 digits";
      return false;
    }
    if (!ParseNumber(order_text, &entry.order) || entry.order == 0) {
      *why = "the order is not a whole number above 0";
      return false;
    }
    // What remains of the line is the name, spaces included. It must come through
    // DrawableProfileName unchanged, so a name is refused rather than silently altered.
    if (line.empty() || line.size() > kNameMaxChars || DrawableProfileName(line) != line) {
      *why = "the name is missing, over 15 characters or not printable";
      return false;
    }
    entry.name = std::string(line);
    // Done last, after the other checks, so that a bad row does not claim its XUID and a later
    // good row for that player still counts. Of two good rows the first is kept.
    if (!held[board].insert(entry.xuid).second) {
      *why = fmt::format("a second entry of {} on board {}", XuidFolderName(entry.xuid), board);
      return false;
    }
    boards[board].push_back(std::move(entry));
    return true;
  });
}

// Adds the rows that check to *awards even when it returns false, which is what lets the caller
// save a mended file.
bool ParseAchievementsFile(std::string_view text, std::map<uint32_t, int64_t>* awards,
                           std::vector<BadLine>* bad) {
  return ForEachRow(text, bad, [&](std::string_view line, std::string* why) {
    uint32_t id = 0;
    int64_t time = 0;
    const std::string_view id_text = NextField(&line);
    const std::string_view time_text = NextField(&line);
    if (!ParseNumber(id_text, &id) || id < 1 || id > kAchievementIdMax) {
      *why = fmt::format("the achievement is not 1 to {}", kAchievementIdMax);
      return false;
    }
    // A third field is a fault, but spaces after the time are not: NextField returns an empty
    // field for them.
    if (!ParseNumber(time_text, &time) || !NextField(&line).empty()) {
      *why = "expected an id and a time in seconds";
      return false;
    }
    if (!awards->emplace(id, time).second) {
      *why = fmt::format("achievement {} is listed twice", id);
      return false;
    }
    return true;
  });
}

ScoreStore::ScoreStore(fs::path user_data_root) : root_(std::move(user_data_root)) {}

fs::path ScoreStore::BoardsPath() const { return root_ / "online" / "leaderboards.txt"; }

fs::path ScoreStore::AchievementsPath(uint64_t xuid) const {
  return root_ / "profiles" / XuidFolderName(xuid) / "achievements.txt";
}

// True when there is no file or every row checked. False reports a fault, not an unusable store:
// the boards then hold the rows that checked, or none.
bool ScoreStore::LoadBoards() {
  std::lock_guard lock(mutex_);
  for (auto& board : boards_) board.clear();
  next_order_ = 1;
  const fs::path path = BoardsPath();
  std::error_code ec;
  if (writes_) {
    if (StoreFilePresent(path.parent_path()) && !fs::is_directory(path.parent_path(), ec)) {
      // Set aside once, so the next rating has a folder to go to.
      SetFileAside(path.parent_path(), "is not a folder; the boards start empty");
    }
    RemoveStoreLeftovers(path.parent_path());
  }
  if (!StoreFilePresent(path)) return true;
  std::string why;
  ReadFault fault = ReadFault::kNone;
  std::optional<std::vector<uint8_t>> bytes =
      ReadWholeFile(path, kBoardsFileMaxBytes, &why, &fault);
  // The refused file stays in place, and SaveBoardsLocked will not write over it, so each new or
  // better rating fails for the rest of the run.
  if (fault == ReadFault::kNoAccess || fault == ReadFault::kTooLarge) {
    refused_.Refuse(path, why, "the boards start empty");
    return false;
  }
  if (!bytes) {
    if (writes_) SetFileAside(path, why + "; the boards start empty");
    // boards_ is empty here, so this writes a file with just the header; after StopWriting it does
    // nothing.
    SaveBoardsLocked(boards_);
    return false;
  }
  std::vector<BoardEntry> loaded[kBoardCount];
  std::vector<BadLine> bad;
  ParseBoardsFile(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                  loaded, &bad);
  for (uint32_t b = 0; b < kBoardCount; ++b) {
    // Keeps next_order_ above every loaded order, so a new rating ranks behind older equal ones:
    // orders 3, 9 and 4 give 10.
    for (const BoardEntry& e : loaded[b]) next_order_ = std::max(next_order_, e.order + 1);
    std::sort(loaded[b].begin(), loaded[b].end(), RowOrder);
    boards_[b] = std::move(loaded[b]);
  }
  if (bad.empty()) return true;
  // The rewrite drops the bad rows, so it waits until a copy that still holds them is aside.
  if (writes_ && CopyFileAsideForBadLines(path, bad)) SaveBoardsLocked(boards_);
  return false;
}

// WriteRating and AddAchievements hold this mutex while they save, so a save already under way
// finishes before this returns.
void ScoreStore::StopWriting() {
  std::lock_guard lock(mutex_);
  writes_ = false;
}

// The caller holds mutex_. The boards are a parameter so that WriteRating can save a changed copy
// while boards_ still holds the old state. All boards share one file, so each save writes them
// all.
bool ScoreStore::SaveBoardsLocked(const std::vector<BoardEntry> (&boards)[kBoardCount]) {
  if (!writes_ || refused_.Holds(BoardsPath())) return false;
  std::string text = kBoardsHeader;
  for (uint32_t b = 0; b < kBoardCount; ++b) {
    for (const BoardEntry& e : boards[b]) {
      // The name goes last because it may contain spaces; ParseBoardsFile takes the rest of the
      // line for it.
      text += fmt::format("{} {} {} {} {}\n", b, XuidFolderName(e.xuid), e.rating, e.order, e.name);
    }
  }
  const fs::path path = BoardsPath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string why = ec ? ec.message() : "";
  if (!ec && WriteFileDurably(path, Bytes(text), &why)) return true;
  ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': cannot be written ({}); the rating is not kept",
                QuotedPath(path), why);
  return false;
}

RatingWrite ScoreStore::WriteRating(uint32_t board, uint64_t xuid, std::string_view name,
                                    int64_t rating) {
  if (board >= kBoardCount || xuid == 0) return RatingWrite::kFailed;
  std::lock_guard lock(mutex_);
  // Works on a copy of all boards: the save needs every one, and a failed write must leave boards_
  // as it was.
  std::vector<BoardEntry> changed[kBoardCount];
  for (uint32_t b = 0; b < kBoardCount; ++b) changed[b] = boards_[b];
  std::vector<BoardEntry>& entries = changed[board];
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const BoardEntry& e) { return e.xuid == xuid; });
  std::string shown = DrawableProfileName(name);
  // An XUID has 16 digits, one more than a name may have, so the last digit is dropped.
  if (shown.empty()) shown = XuidFolderName(xuid).substr(0, kNameMaxChars);
  // An equal rating is kept too, so the player does not lose the earlier order and with it the
  // place among ties. Nothing is written, and a changed name is not taken over.
  if (it != entries.end() && it->rating >= rating) return RatingWrite::kKept;
  if (it == entries.end()) {
    entries.push_back(BoardEntry{xuid, rating, next_order_, shown});
  } else {
    *it = BoardEntry{xuid, rating, next_order_, shown};
  }
  // Boards stay sorted best first, so a read takes its rows in place.
  std::sort(entries.begin(), entries.end(), RowOrder);
  // Memory follows the disk: when the save fails, the old rating and next_order_ both stand.
  if (!SaveBoardsLocked(changed)) return RatingWrite::kFailed;
  ++next_order_;
  boards_[board] = std::move(entries);
  return RatingWrite::kStored;
}

// Does not sort; it relies on LoadBoards and WriteRating leaving boards_ in order. The pointers
// lead into boards_, so the caller must hold mutex_ for as long as it uses them.
std::vector<const BoardEntry*> ScoreStore::Sorted(uint32_t board) const {
  std::vector<const BoardEntry*> rows;
  if (board >= kBoardCount) return rows;
  rows.reserve(boards_[board].size());
  for (const BoardEntry& e : boards_[board]) rows.push_back(&e);
  return rows;
}

uint32_t ScoreStore::Total(uint32_t board) const {
  std::lock_guard lock(mutex_);
  return board < kBoardCount ? static_cast<uint32_t>(boards_[board].size()) : 0;
}

std::vector<RankedRow> ScoreStore::ByRank(uint32_t board, uint32_t start_rank,
                                          uint32_t rows) const {
  std::lock_guard lock(mutex_);
  const std::vector<const BoardEntry*> sorted = Sorted(board);
  std::vector<RankedRow> out;
  // Ranks start at 1, and 0 is taken as 1. A start_rank of 11 with 10 rows gives indexes 10 to 19;
  // a start past the end gives no rows.
  const size_t first = start_rank == 0 ? 0 : start_rank - 1;
  for (size_t i = first; i < sorted.size() && out.size() < rows; ++i) {
    out.push_back(MakeRow(*sorted[i], i));
  }
  return out;
}

std::vector<RankedRow> ScoreStore::AroundPlayer(uint32_t board, uint64_t xuid,
                                                uint32_t rows) const {
  std::lock_guard lock(mutex_);
  const std::vector<const BoardEntry*> sorted = Sorted(board);
  std::vector<RankedRow> out;
  // Also guards the division by rows below.
  if (rows == 0) return out;
  auto it = std::find_if(sorted.begin(), sorted.end(),
                         [&](const BoardEntry* e) { return e->xuid == xuid; });
  if (it == sorted.end()) return out;
  // Returns the fixed page the player falls on, not a window centred on them: index 27 with 10
  // rows starts at 20, so ranks 21 to 30 come back.
  const size_t page_start = (static_cast<size_t>(it - sorted.begin()) / rows) * rows;
  for (size_t i = page_start; i < sorted.size() && out.size() < rows; ++i) {
    out.push_back(MakeRow(*sorted[i], i));
  }
  return out;
}

RankedRow ScoreStore::RowOf(uint32_t board, uint64_t xuid) const {
  std::lock_guard lock(mutex_);
  const std::vector<const BoardEntry*> sorted = Sorted(board);
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i]->xuid == xuid) return MakeRow(*sorted[i], i);
  }
  // Rank 0 means the player has no entry, as MakeRow counts from 1.
  return RankedRow{xuid, 0, 0, {}};
}

// The caller holds mutex_. Although it reads, it may also set the file aside or rewrite it mended.
std::map<uint32_t, int64_t> ScoreStore::AchievementsLocked(uint64_t xuid) {
  std::map<uint32_t, int64_t> awards;
  const fs::path path = AchievementsPath(xuid);
  if (refused_.Holds(path) || !StoreFilePresent(path)) return awards;
  std::string why;
  ReadFault fault = ReadFault::kNone;
  std::optional<std::vector<uint8_t>> bytes =
      ReadWholeFile(path, kAchievementsFileMaxBytes, &why, &fault);
  if (fault == ReadFault::kNoAccess || fault == ReadFault::kTooLarge) {
    refused_.Refuse(path, why, "the awards start empty");
    return awards;
  }
  if (!bytes) {
    if (writes_) SetFileAside(path, why);
    // Leaves a file with just the header in place of the one set aside, so the next call reads it
    // without a fault.
    SaveAchievements(xuid, awards);
    return awards;
  }
  std::vector<BadLine> bad;
  // The order of the conditions matters: parsing fills awards in any case, a copy is made only for
  // a faulty file while writing is allowed, and the save waits for that copy.
  if (!ParseAchievementsFile(
          std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &awards,
          &bad) &&
      writes_ && CopyFileAsideForBadLines(path, bad)) {
    SaveAchievements(xuid, awards);
  }
  return awards;
}

bool ScoreStore::SaveAchievements(uint64_t xuid, const std::map<uint32_t, int64_t>& awards) {
  const fs::path path = AchievementsPath(xuid);
  if (!writes_ || refused_.Holds(path)) return false;
  std::string text = kAchievementsHeader;
  for (const auto& [id, time] : awards) text += fmt::format("{} {}\n", id, time);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string why = ec ? ec.message() : "";
  if (!ec && WriteFileDurably(path, Bytes(text), &why)) return true;
  ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': cannot be written ({}); the awards are not kept",
                QuotedPath(path), why);
  return false;
}

std::map<uint32_t, int64_t> ScoreStore::Achievements(uint64_t xuid) {
  std::lock_guard lock(mutex_);
  return AchievementsLocked(xuid);
}

// True when nothing was new, without touching the file. On a failed save *added is emptied, so the
// caller does not announce awards that were not stored.
bool ScoreStore::AddAchievements(uint64_t xuid, const std::vector<uint32_t>& ids, int64_t now,
                                 std::vector<uint32_t>* added) {
  std::lock_guard lock(mutex_);
  std::map<uint32_t, int64_t> awards = AchievementsLocked(xuid);
  std::vector<uint32_t> fresh;
  for (uint32_t id : ids) {
    // emplace leaves an award already held alone, so its first time stays, and it also drops
    // repeats within ids. With 3 held, ids 3, 5, 5 and 0 make only 5 fresh.
    if (id >= 1 && id <= kAchievementIdMax && awards.emplace(id, now).second) fresh.push_back(id);
  }
  if (added != nullptr) *added = fresh;
  if (fresh.empty()) return true;
  if (SaveAchievements(xuid, awards)) return true;
  if (added != nullptr) added->clear();
  return false;
}

}  // namespace zev::online
