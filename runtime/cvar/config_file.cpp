#include "runtime/cvar/config_file.h"

#include <algorithm>
#include <deque>
#include <set>

#include "runtime/base/bounded_read.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/string_util.h"
#include "runtime/cvar/toml_syntax.h"
#include "runtime/logging/logging.h"

namespace zev::cvar {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Whether the trimmed line starts with '[' once the non-ASCII characters before it are passed
// over: a byte-order mark, a zero-width or a no-break space that an editor or a paste put there
// unseen. The line is still meant as a header. (A control byte is not passed: ESC '[' starts a
// terminal sequence, not a header.)
bool opens_with_bracket(std::string_view text) {
  const auto first = std::find_if(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\t';
  });
  return first != text.end() && *first == '[';
}

// The name a reader would call the line by: a table header (with what stands unseen before it,
// which the message shows escaped), or the text before '='.
std::string key_of_line(std::string_view line) {
  std::string_view text = trim(line);
  if (opens_with_bracket(text)) {
    const auto close = text.find(']');
    return std::string(trim(text.substr(0, close == std::string_view::npos ? text.size() : close + 1)));
  }
  if (const auto eq = text.find('='); eq != std::string_view::npos && !trim(text.substr(0, eq)).empty()) {
    return std::string(trim(text.substr(0, eq)));
  }
  constexpr size_t kMaxShown = 40;
  return std::string(text.substr(0, kMaxShown));
}

constexpr size_t kMaxListedBadLines = BadLineLog::kMaxListedBadLines;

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
                          true, unlisted_});
  }
  ProblemList(const ProblemList&) = delete;
  ProblemList& operator=(const ProblemList&) = delete;

  // A fault of the line of that 1-based number and text.
  void add_line(size_t line, std::string_view text, std::string_view what, bool header = false) {
    if (!problems_) return;
    if (listed_lines_ == kMaxListedBadLines) {
      ++unlisted_;
      last_unlisted_line_ = static_cast<uint32_t>(line);
      return;
    }
    ++listed_lines_;
    ConfigProblem problem{static_cast<uint32_t>(line), key_of_line(text), std::string(what)};
    problem.header = header;
    problems_->push_back(std::move(problem));
  }

  // A fault of the whole file.
  void add_file(std::string_view what) {
    if (problems_) problems_->push_back({0, "", std::string(what)});
  }

 private:
  std::vector<ConfigProblem>* problems_;
  size_t listed_lines_ = 0;
  uint64_t unlisted_ = 0;
  uint32_t last_unlisted_line_ = 0;
};

// Whether the line is meant as a table header: it starts with '[' and is no line of an array
// value, which ends in a comma. However broken it is ("[name" with no ']', text after the ']'),
// the settings under it were written for that table, never for the one above it.
bool is_table_header(std::string_view line) {
  std::string_view text = trim(line);
  if (!opens_with_bracket(text)) return false;
  if (const auto hash = text.rfind('#'); hash != std::string_view::npos) {
    text = trim(text.substr(0, hash));
  }
  return text.back() != ',';
}

// The settings under a refused table header are that header's, not the table's above it: the
// header's line takes a header of its own kind, a table no reader looks at, so what follows is
// parsed into it (a bad line among it still reported) and dropped with it at the end.
class RefusedHeaders {
 public:
  // The text that takes the place of the refused header on that 1-based line.
  std::string_view stand_in(size_t line) {
    // A key no setting has: it starts with a control character, which only an escape writes.
    names_.push_back(std::string(1, '\x01') + "refused header of line " + std::to_string(line));
    texts_.push_back("[\"\\u0001refused header of line " + std::to_string(line) + "\"]");
    lines_.insert(line);
    return texts_.back();
  }
  bool is_stand_in(size_t line) const { return lines_.contains(line); }
  void remove_from(toml::table& root) const {
    for (const std::string& name : names_) root.erase(name);
  }

 private:
  std::deque<std::string> texts_;  // the lines' views point here: the addresses stay
  std::vector<std::string> names_;
  std::set<size_t> lines_;
};

// Drops the 0-based line after reporting it: blanks it, or gives a refused table header its
// stand-in.
void drop_line(std::vector<std::string_view>& lines, size_t at, std::string_view what,
               ProblemList& problems, RefusedHeaders& headers) {
  const bool header = is_table_header(lines[at]);
  problems.add_line(at + 1, lines[at], what, header);
  lines[at] = header ? headers.stand_in(at + 1) : std::string_view{};
}

// Larger than any configuration file a person writes; a larger file is refused unread.
constexpr uint64_t kMaxConfigBytes = 16ull << 20;
// A statement (an array, a multi-line string) spans at most this many lines; one that is still
// open after them is a fault of its first line.
constexpr size_t kMaxStatementLines = 64;
// Faults that only show in the whole file (a key given twice, a table defined twice) each cost a
// parse of the whole text; after this many the rest of the file is dropped instead.
constexpr size_t kMaxWholeFileRetries = 32;
// Lines parsed together before they are parsed a statement at a time.
constexpr size_t kBlockLines = 256;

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
// and drops them after reporting each. Every line is parsed a bounded number of times, so the
// cost is linear in the file however many lines are bad.
void drop_bad_statements(std::vector<std::string_view>& lines, ProblemList& problems,
                         RefusedHeaders& headers) {
  // Lines before this one are checked a statement at a time; from it on a block of good lines
  // passes in one parse, so a long file of good lines costs a parse per block, not per line.
  size_t checked_until = 0;
  size_t i = 0;
  while (i < lines.size()) {
    if (trim(lines[i]).empty()) {
      ++i;
      continue;
    }
    if (i >= checked_until) {
      const size_t end = std::min(lines.size(), i + kBlockLines);
      if (end - i > 1 && !FindTomlSyntaxFault(join_lines(lines, i, end))) {
        i = end;
        continue;
      }
      checked_until = end;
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
      // dropped is the first line's, so every pass drops a line or moves on.
      if (at != i && (trim(lines[at]).empty() || headers.is_stand_in(at + 1))) at = i;
      drop_line(lines, at, fault->description, problems, headers);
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
  // The check would refuse a first line behind a mark for its non-ASCII bytes.
  text = string::skip_byte_order_mark(text);
  // Views into text: blanking a line empties its view.
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  ProblemList listed(problems);
  RefusedHeaders headers;
  // Most files check whole at once: they need no check a statement at a time, and that check
  // stands for the first of the whole file's below.
  const bool whole_checks = !FindTomlSyntaxFault(text);
  if (!whole_checks) drop_bad_statements(lines, listed, headers);
  // What is left parses statement by statement; the whole text may still hold faults between
  // statements. Each retry drops one more line.
  for (size_t retry = 0;; ++retry) {
    const std::string joined = join_lines(lines, 0, lines.size());
    // The library parses only text the check has passed: the check keeps the parser away from
    // the non-ASCII characters it cannot test safely.
    std::optional<TomlSyntaxFault> fault;
    if (retry > 0 || !whole_checks) fault = FindTomlSyntaxFault(joined);
    if (!fault) {
      try {
        toml::table root = toml::parse(joined, source_name);
        headers.remove_from(root);
        return root;
      } catch (const toml::parse_error& err) {
        fault = TomlSyntaxFault{static_cast<uint32_t>(err.source().begin.line),
                                std::string(err.description())};
      }
    }
    const size_t line = fault->line;
    if (line == 0 || line > lines.size() || trim(lines[line - 1]).empty() ||
        headers.is_stand_in(line)) {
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
    drop_line(lines, line - 1, fault->description, listed, headers);
  }
}

const toml::table* ConfigFile::Section(std::string_view name) const {
  return root ? (*root)[name].as_table() : nullptr;
}

ConfigFile ReadConfigFile(const std::filesystem::path& file) {
  ConfigFile config;
  config.path = file;
  config.root = ParseConfigFile(file, &config.problems);
  // The parse's count of lines past its list joins the count of every reader's.
  std::erase_if(config.problems, [&](const ConfigProblem& problem) {
    if (problem.summary) config.bad_lines.CountUnlisted(problem.unlisted);
    return problem.summary;
  });
  return config;
}

bool BadLineLog::List() {
  if (listed_ < kMaxListedBadLines) {
    ++listed_;
    return true;
  }
  ++unlisted_;
  return false;
}

void BadLineLog::Close(const std::filesystem::path& file) {
  if (unlisted_ == 0) return;
  static const uint16_t config_log_category = RegisterLogCategory("config");
  ZEV_LOG_ERROR(config_log_category,
                "{}: {} more bad lines are ignored; only the first {} are listed",
                text::Quote(path_to_utf8(file)), unlisted_, kMaxListedBadLines);
  unlisted_ = 0;
}

}  // namespace zev::cvar
