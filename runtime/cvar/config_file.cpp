#include "runtime/cvar/config_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "runtime/base/filesystem.h"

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

void report(std::vector<ConfigProblem>* problems, ConfigProblem problem) {
  if (problems) problems->push_back(std::move(problem));
}

}  // namespace

std::optional<toml::table> ParseConfigFile(const std::filesystem::path& file,
                                           std::vector<ConfigProblem>* problems) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    report(problems, {0, "", "is a folder, not a file"});
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    report(problems, {0, "", "cannot be read"});
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  if (in.bad()) {
    report(problems, {0, "", "cannot be read"});
    return std::nullopt;
  }

  const std::string source_name = path_to_utf8(file);
  // Each retry blanks one more line, so this ends after at most one pass per line.
  for (;;) {
    std::string text;
    for (const auto& line : lines) {
      text += line;
      text += '\n';
    }
    try {
      return toml::parse(text, source_name);
    } catch (const toml::parse_error& err) {
      const auto line = err.source().begin.line;
      if (line == 0 || line > lines.size() || trim(lines[line - 1]).empty()) {
        report(problems, {0, "", std::string(err.description())});
        return std::nullopt;
      }
      report(problems, {static_cast<uint32_t>(line), key_of_line(lines[line - 1]),
                        std::string(err.description())});
      lines[line - 1].clear();
    }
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
