#include "runtime/cvar/config_file.h"

#include <algorithm>

#include "runtime/base/bounded_read.h"
#include "runtime/base/filesystem.h"
#include "runtime/cvar/toml_syntax.h"

namespace zev::cvar {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The name a reader would call the line by: a table header, or the text before '='.
std::string key_of_line(std::string_view line) {
  std::string_view text = trim(line);
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    return std::string(trim(text.substr(0, close == std::string_view::npos ? text.size() : close + 1)));
  }
  if (const auto eq = text.find('='); eq != std::string_view::npos && !trim(text.substr(0, eq)).empty()) {
    return std::string(trim(text.substr(0, eq)));
  }
  constexpr size_t kMaxShown = 40;
  return std::string(text.substr(0, kMaxShown));
}

// Past this many bad lines a file is plainly not a configuration file someone wrote; the rest
// are counted into one closing line instead of filling the log.
constexpr size_t kMaxListedBadLines = 100;

// Collects the faults of one file, listing the first kMaxListedBadLines bad lines one by one.
class ProblemList {
 public:
  explicit ProblemList(std::vector<ConfigProblem>* problems) : problems_(problems) {}
  ~ProblemList() {
    if (!problems_ || unlisted_ == 0) return;
    problems_->push_back({last_unlisted_line_, "",
                          std::to_string(unlisted_) +
                              " more lines with syntax errors are ignored; only the first " +
                              std::to_string(kMaxListedBadLines) + " are listed",
                          true});
  }
  ProblemList(const ProblemList&) = delete;
  ProblemList& operator=(const ProblemList&) = delete;

  // A fault of the line of that 1-based number and text.
  void add_line(size_t line, std::string_view text, std::string_view what) {
    if (!problems_) return;
    if (listed_lines_ == kMaxListedBadLines) {
      ++unlisted_;
      last_unlisted_line_ = static_cast<uint32_t>(line);
      return;
    }
    ++listed_lines_;
    problems_->push_back({static_cast<uint32_t>(line), key_of_line(text), std::string(what)});
  }

  // A fault of the whole file.
  void add_file(std::string_view what) {
    if (problems_) problems_->push_back({0, "", std::string(what)});
  }

 private:
  std::vector<ConfigProblem>* problems_;
  size_t listed_lines_ = 0;
  size_t unlisted_ = 0;
  uint32_t last_unlisted_line_ = 0;
};

// Larger than any configuration file a person writes; a larger file is refused unread.
constexpr uint64_t kMaxConfigBytes = 16ull << 20;
// A statement (an array, a multi-line string) spans at most this many lines; one that is still
// open after them is a fault of its first line.
constexpr size_t kMaxStatementLines = 64;
// Faults that only show in the whole file (a key given twice, a table defined twice) each cost a
// parse of the whole text; after this many the rest of the file is dropped instead.
constexpr size_t kMaxWholeFileRetries = 32;

std::string join_lines(const std::vector<std::string_view>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) {
    text += lines[i];
    text += '\n';
  }
  return text;
}

// Whether the parser stopped at the end of the snippet: the statement may go on below.
bool ends_early(const TomlSyntaxFault& fault, size_t snippet_lines) {
  return fault.line > snippet_lines ||
         fault.description.find("end-of-file") != std::string_view::npos;
}

// Finds the lines with faults that show without the rest of the file, one statement at a time,
// and blanks them after reporting each. Every line is parsed a bounded number of times, so the
// cost is linear in the file however many lines are bad.
void drop_bad_statements(std::vector<std::string_view>& lines, ProblemList& problems) {
  size_t i = 0;
  while (i < lines.size()) {
    if (trim(lines[i]).empty()) {
      ++i;
      continue;
    }
    // Lines i .. i + span, doubling the span while the statement is still open at its end.
    for (size_t span = 1;; span *= 2) {
      const size_t end = std::min(lines.size(), i + span);
      const std::optional<TomlSyntaxFault> fault = FindTomlSyntaxFault(join_lines(lines, i, end));
      if (!fault) {
        i = end;
        break;
      }
      if (ends_early(*fault, end - i) && end < lines.size() && span < kMaxStatementLines) continue;
      // A fault on the first line of the snippet, or a statement that never closes, is the
      // first line's; a fault further down is the line's it is on.
      size_t at = end - i > 1 && fault->line > 1 && fault->line <= end - i &&
                          !ends_early(*fault, end - i)
                      ? i + fault->line - 1
                      : i;
      // A fault below the first line may come from a statement the first line opened; that
      // line is checked again, on its own, on the next pass. A fault placed on a line already
      // blank is the first line's, so every pass blanks a line or moves on.
      if (at != i && trim(lines[at]).empty()) at = i;
      problems.add_line(at + 1, lines[at], fault->description);
      lines[at] = {};
      if (at == i) ++i;
      break;
    }
  }
}

}  // namespace

std::optional<toml::table> ParseConfigFile(const std::filesystem::path& file,
                                           std::vector<ConfigProblem>* problems) {
  const BoundedRead read = ReadBoundedFile(file, kMaxConfigBytes);
  if (!read.ok) {
    ProblemList(problems).add_file(read.why);
    return std::nullopt;
  }
  return ParseConfigText(read.bytes, path_to_utf8(file), problems);
}

std::optional<toml::table> ParseConfigText(std::string_view text, const std::string& source_name,
                                           std::vector<ConfigProblem>* problems) {
  // Views into text: blanking a line empties its view.
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  ProblemList listed(problems);
  drop_bad_statements(lines, listed);
  // What is left parses statement by statement; the whole text may still hold faults between
  // statements. Each retry blanks one more line.
  for (size_t retry = 0;; ++retry) {
    const std::string joined = join_lines(lines, 0, lines.size());
    // The library parses only text the check has passed: the check keeps the parser away from
    // the non-ASCII characters it cannot test safely.
    std::optional<TomlSyntaxFault> fault = FindTomlSyntaxFault(joined);
    if (!fault) {
      try {
        return toml::parse(joined, source_name);
      } catch (const toml::parse_error& err) {
        fault = TomlSyntaxFault{static_cast<uint32_t>(err.source().begin.line),
                                std::string(err.description())};
      }
    }
    const size_t line = fault->line;
    if (line == 0 || line > lines.size() || trim(lines[line - 1]).empty()) {
      listed.add_file(fault->description);
      return std::nullopt;
    }
    if (retry == kMaxWholeFileRetries) {
      listed.add_line(line, lines[line - 1],
                      fault->description +
                          "; too many faults, this line and the rest of the file are ignored");
      lines.resize(line - 1);
      continue;
    }
    if (retry > kMaxWholeFileRetries) {
      listed.add_file(fault->description);
      return std::nullopt;
    }
    listed.add_line(line, lines[line - 1], fault->description);
    lines[line - 1] = {};
  }
}

const toml::table* ConfigFile::Section(std::string_view name) const {
  return root ? (*root)[name].as_table() : nullptr;
}

ConfigFile ReadConfigFile(const std::filesystem::path& file) {
  ConfigFile config;
  config.path = file;
  config.root = ParseConfigFile(file, &config.problems);
  return config;
}

}  // namespace zev::cvar
