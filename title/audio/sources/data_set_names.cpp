/*
 * Builds a sample file's name from a search path and a bare name, judging both purely as text
 * without touching the disk. The two fault functions return an empty string for accepted input and
 * a phrase otherwise, never null, so callers test the first character. The joining function checks
 * path, then name, and stops at the first fault with an empty result.
 */
#include "audio/sources/data_set_names.h"

#include <cstring>
#include <string_view>

#include "audio/sources/sample_file.h"

namespace title {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDotDot(std::string_view path) {
  size_t start = 0;
  // Using <= lets a trailing separator yield one last empty component. Only whole components
  // match, so "a..b" passes.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Folds only the text's ASCII letters, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

const char* data_set_bare_name_fault(const char* name) {
  if (!name || !*name) return "an empty name";
  if (std::strlen(name) > kDataSetNameMax) return "a name over 127 characters";
  for (const char* p = name; *p; ++p) {
    if (IsSeparator(*p)) return "a separator in a bare name";
    if (*p == ':') return "a device in a bare name";
  }
  if (std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) return "a '..' name";
  return "";
}

const char* data_set_path_fault(const char* path) {
  if (!path) return "no path";
  const std::string_view p(path);
  // An empty path is accepted, and the file name is then the bare name alone.
  if (p.empty()) return "";
  if (p.size() > kDataSetNameMax) return "a path over 127 characters";
  if (IsSeparator(p[0])) return "an absolute path";
  if (!StartsWithNoCase(p, "game:") && !StartsWithNoCase(p, "d:")) {
    return p.find(':') != std::string_view::npos ? "a device other than the game data"
                                                   : "a path without the game data device";
  }
  if (HasDotDot(p)) return "a '..' component";
  return "";
}

std::string data_set_file_name(const char* search_path, const char* name, const char** fault) {
  *fault = data_set_path_fault(search_path);
  if (**fault) return {};
  *fault = data_set_bare_name_fault(name);
  if (**fault) return {};
  // No separator is inserted, so the path must bring its own: "game:/audio/" and "kick" join as
  // "game:/audio/kick".
  std::string file = std::string(search_path ? search_path : "") + name;
  const size_t e = std::strlen(kSampleFileExtension);
  // The size test guards the unsigned subtraction. The comparison is case-sensitive, so an
  // extension in other case gets a second one.
  if (file.size() < e || file.compare(file.size() - e, e, kSampleFileExtension) != 0) {
    file += kSampleFileExtension;
  }
  // Each part can pass its own limit and the sum still fail, as 100 and 60 characters do.
  if (file.size() > kDataSetNameMax) {
    *fault = "a file name over 127 characters";
    return {};
  }
  return file;
}

}  // namespace title
