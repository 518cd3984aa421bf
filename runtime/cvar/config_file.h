// Reading the TOML configuration file so that one bad line costs only its own setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace zev::cvar {

// One fault found in a configuration file. line is 1-based; 0 when the fault is not on a line
// (the file cannot be read, or it cannot be parsed even without its bad lines).
struct ConfigProblem {
  uint32_t line = 0;
  std::string key;   // the setting (or table header) written on that line, when one can be told
  std::string what;  // the parser's description
  bool summary = false;  // counts the bad lines past the listed ones; line is the last of them
  uint64_t unlisted = 0;  // of a summary: how many lines it counts
  bool header = false;    // the line is a table header: the settings under it went with it
};

// Parses the file, skipping one leading UTF-8 byte-order mark (several editors save one). A line
// with a syntax error is reported and dropped, so the other settings still apply (past 100 such
// lines the rest are counted in one closing summary problem); the cost stays linear in the
// file's size however many lines are bad. A refused table header takes the settings under it
// along (they are its, not the table's above), without a word for each. Gives none (with a
// problem of line 0) when the file is not a regular file of at most 16 MB, cannot be read, or no
// parse succeeds. problems may be null when the caller only wants the table.
std::optional<toml::table> ParseConfigFile(const std::filesystem::path& file,
                                           std::vector<ConfigProblem>* problems);

// The same for the text of a file; source_name names it in the parser's messages.
std::optional<toml::table> ParseConfigText(std::string_view text, const std::string& source_name,
                                           std::vector<ConfigProblem>* problems);

// The bad lines of one file as all its readers find them (a line that does not parse, an unknown
// setting, a value refused, a [log_levels] or [keyboard] entry): the first kMaxListedBadLines
// are logged one by one, the rest counted into one closing line, so a file of junk can neither
// flood the log nor slow the start.
class BadLineLog {
 public:
  static constexpr size_t kMaxListedBadLines = 100;

  // Whether the reader logs this bad line; past the first kMaxListedBadLines it is counted
  // instead.
  bool List();
  // Counts lines already left unlisted (the parse's own count past its list).
  void CountUnlisted(uint64_t lines) { unlisted_ += lines; }
  // Logs the count of the lines left unlisted, naming the file; once, and nothing when none was.
  void Close(const std::filesystem::path& file);

  uint64_t unlisted() const { return unlisted_; }

 private:
  size_t listed_ = 0;
  uint64_t unlisted_ = 0;
};

// The configuration file read once. Each reader takes its own tables from it (the flags, the
// [log_levels] table, the [keyboard] table); the flag reader reports the parse's problems, so
// each is reported once whatever the number of readers, and every reader lists its own bad
// lines through bad_lines, which the last reader's caller closes.
struct ConfigFile {
  std::filesystem::path path;
  std::optional<toml::table> root;      // none: not read, unreadable, or no parse succeeded
  std::vector<ConfigProblem> problems;  // as ParseConfigFile found them, the summary counted
                                        // into bad_lines instead
  // What was logged of the file so far: bookkeeping of the readers, not the file's content, so
  // readers that take the file as it is still count their lines.
  mutable BadLineLog bad_lines;

  // The top-level table of that name; null when there is none (or the file gave no table).
  const toml::table* Section(std::string_view name) const;
};

// Reads and parses the file once (ParseConfigFile), keeping its problems for the flag reader.
ConfigFile ReadConfigFile(const std::filesystem::path& file);

}  // namespace zev::cvar
