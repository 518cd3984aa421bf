/*
 * Reads the language files and the fixed-text file, then turns them into checked 8-bit texts.
 * ReadStringInput only loads the files into memory; CompileStrings takes them from there, reading
 * each language into a map by id, comparing the maps, merging them into one entry per id and
 * finally adding the fixed texts. Each text passes ConvertText, and each fixed text also
 * FormatKinds. The first fault ends the work and travels back as a SourceError with file and line;
 * an empty optional means success.
 */
#include "tools/xtlo/xtlo_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <toml++/toml.h>

namespace xtlo {

namespace fontc = prismora::fontc;

namespace {

// Control codes no text may hold: the terminator, the renderer's two drawing toggles, and tab,
// newline and carriage return, which would break a line the layout does not expect.
constexpr int kForbiddenCodes[] = {0, 4, 7, 9, 10, 13};

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

SourceError Error(const SourceFile& file, int line, std::string message) {
  return SourceError{file.name, line, std::move(message)};
}

std::string CodeText(int code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%02X", code);
  return buffer;
}

// Converts one text to codes and checks each code against the font.
std::optional<std::string> ConvertText(const std::string& utf8, const fontc::Font& font,
                                       std::string& codes, bool drawn = true) {
  if (auto error = fontc::TextToCodes(utf8, font.codes, codes)) return error;
  // The unsigned type matters: codes from 0x80 up would be negative in a signed char and miss the
  // ranges UndrawableReason tests.
  for (unsigned char c : codes) {
    for (int forbidden : kForbiddenCodes) {
      if (c == forbidden) return "control code " + CodeText(c) + " in a text";
    }
    // Undrawn texts skip only the glyph test; the control codes above are refused for them too.
    if (!drawn) continue;
    if (auto why = UndrawableReason(c, font)) return why;
  }
  if (codes.size() > kMaxTextLength) {
    return "text of " + std::to_string(codes.size()) + " characters (at most " +
           std::to_string(kMaxTextLength) + ")";
  }
  return std::nullopt;
}

// toml++ reports syntax faults by exception; this turns one into the error result used elsewhere,
// so callers test for an empty table and return error.
std::optional<toml::table> Parse(const SourceFile& file, std::optional<SourceError>& error) {
  try {
    return toml::parse(file.text, file.name);
  } catch (const toml::parse_error& e) {
    error = Error(file, static_cast<int>(e.source().begin.line), std::string(e.description()));
    return std::nullopt;
  }
}

// A string id as written: decimal digits only, 1..176 or the system screens' 201..260.
std::optional<std::string> ParseId(const std::string& key, int& id) {
  const std::string ranges = "1.." + std::to_string(kMaxStringId) + " or " +
                             std::to_string(kFirstSystemStringId) + ".." +
                             std::to_string(kMaxSystemStringId);
  if (key.empty() || key.size() > 3 ||
      !std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return "string id '" + key + "' is not a number " + ranges;
  }
  // At most three digits are left here, so stoi cannot throw or overflow. Leading zeros are
  // allowed, so 07 gives 7, while 000 gives 0 and is refused below.
  id = std::stoi(key);
  if ((id < 1 || id > kMaxStringId) && !IsSystemStringId(id)) {
    return "string id " + key + " outside " + ranges;
  }
  return std::nullopt;
}

// One text of a language file as read: its 8-bit codes, its line and (English only) its name.
struct ReadText {
  std::string codes;
  int line = 0;
  std::string name;
};

// A string's name in the code: k, a capital, then letters and digits (kMusicVolume).
bool IsStringName(const std::string& name) {
  return name.size() >= 2 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1])) &&
         std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isalnum(c); });
}

// One language file: id -> text. Ids written twice (also as "7" and "07") are refused. English
// names each id once (`1.kPlay = "Play"`): a second name for an id, a name that is not kName and
// a name given to two ids are refused; the other languages give the text alone (`1 = "Spielen"`).
std::optional<SourceError> ReadLanguage(const SourceFile& file, const fontc::Font& font, bool named,
                                        std::map<int, ReadText>& texts) {
  std::optional<SourceError> error;
  auto root = Parse(file, error);
  if (!root) return error;
  std::map<std::string, std::pair<int, int>> ids_by_name;  // name -> (id, line)
  // toml++ keeps a table sorted by key text, so ids arrive as 1, 10, 2 and not in file order; the
  // int-keyed map puts them in number order.
  for (const auto& [key, node] : *root) {
    int line = LineOf(node);
    int id = 0;
    if (auto why = ParseId(std::string(key.str()), id)) return Error(file, line, *why);
    const std::string what = "string " + std::to_string(id);
    ReadText read;
    const toml::node* value = &node;
    if (named) {
      const auto* names = node.as_table();
      if (names == nullptr || names->empty()) {
        return Error(file, line, what + " has no name (write " + std::to_string(id) + ".kName = \"...\")");
      }
      // A dotted key such as 1.kPlay parses as a table 1 holding kPlay, so a well-formed id has
      // exactly one member here; a second pass through the loop means a second name.
      for (const auto& [name, text] : *names) {
        if (!read.name.empty()) {
          return Error(file, std::max(LineOf(text), line),
                       what + " has two names, " + read.name + " and " + std::string(name.str()));
        }
        read.name = std::string(name.str());
        value = &text;
        line = LineOf(text);
      }
      if (!IsStringName(read.name)) {
        return Error(file, line,
                     what + ": '" + read.name + "' is not a name of the form kName (k, a capital, "
                     "then letters and digits)");
      }
      const auto [other, added] = ids_by_name.emplace(read.name, std::make_pair(id, line));
      if (!added) {
        const auto [first_id, first_line] = other->second;
        // The ids are met in key order, so the entry found first may stand later in the file. The
        // fault goes to the later line, and the ids are printed lowest first.
        return Error(file, std::max(line, first_line),
                     "the name " + read.name + " is given to strings " +
                         std::to_string(std::min(id, first_id)) + " and " + std::to_string(std::max(id, first_id)));
      }
    }
    const auto* text = value->as_string();
    if (text == nullptr) return Error(file, line, what + " is not a text");
    if (auto why = ConvertText(text->get(), font, read.codes)) return Error(file, line, what + ": " + *why);
    read.line = line;
    // emplace leaves the first entry alone on a duplicate, which is why its line can still be read
    // below.
    const auto [at, added] = texts.emplace(id, read);
    if (!added) {
      // Keys come in name order ("07" before "7"): name the later line of the two.
      const int first = std::min(line, at->second.line);
      const int second = std::max(line, at->second.line);
      return Error(file, second, what + " given twice (first at line " + std::to_string(first) + ")");
    }
  }
  return std::nullopt;
}

bool IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Appends the entries in the order texts, formats, paths, and by name within each. A plain string
// must take no arguments; a table gives text and args, and args must match what FormatKinds finds
// in the text. In [paths] both forms are accepted.
std::optional<SourceError> ReadFixed(const SourceFile& file, const fontc::Font& font,
                                     std::vector<FixedText>& fixed) {
  std::optional<SourceError> error;
  auto root = Parse(file, error);
  if (!root) return error;
  // Paths are never drawn, so they may hold characters the font lacks (the backslash).
  for (const char* group : {"texts", "formats", "paths"}) {
    const toml::node* node = root->get(group);
    if (node == nullptr) continue;
    const auto* table = node->as_table();
    if (table == nullptr) return Error(file, LineOf(*node), std::string("[") + group + "] is not a table");
    const bool paths = std::string(group) == "paths";
    for (const auto& [key, value] : *table) {
      const int line = LineOf(value);
      FixedText entry;
      entry.name = std::string(key.str());
      if (!IsIdentifier(entry.name)) return Error(file, line, "'" + entry.name + "' is not a C++ name");
      std::string text;
      // Stays empty for a plain string, so the comparison with kinds below refuses any conversion
      // in it.
      std::string declared;
      const auto* format_table = value.as_table();
      const bool formats = format_table != nullptr;
      entry.format = formats;
      if (std::string(group) == "texts" && formats) {
        return Error(file, line, entry.name + " is not a text (formats go under [formats])");
      }
      if (std::string(group) == "formats" && !formats) {
        return Error(file, line, entry.name + ": a format is { text = \"...\", args = \"...\" }");
      }
      if (formats) {
        const toml::node* t = format_table ? format_table->get("text") : nullptr;
        const toml::node* a = format_table ? format_table->get("args") : nullptr;
        if (t == nullptr || !t->is_string() || a == nullptr || !a->is_string()) {
          return Error(file, line, entry.name + ": a format is { text = \"...\", args = \"...\" }");
        }
        text = t->as_string()->get();
        declared = a->as_string()->get();
      } else {
        const auto* t = value.as_string();
        if (t == nullptr) return Error(file, line, entry.name + " is not a text");
        text = t->get();
      }
      if (auto why = ConvertText(text, font, entry.codes, !paths)) return Error(file, line, entry.name + ": " + *why);
      std::string kinds;
      if (auto why = FormatKinds(entry.codes, kinds)) return Error(file, line, entry.name + ": " + *why);
      // For example, the text "%s: %d" gives kinds sd, so args must be sd; ds would be refused,
      // since order counts.
      if (kinds != declared) {
        return Error(file, line,
                     entry.name + ": the text takes arguments \"" + kinds + "\" but \"" +
                         declared + "\" are declared" +
                         (formats ? "" : " (a plain text takes none; write %% for a percent sign)"));
      }
      entry.kinds = kinds;
      // TOML already refuses a repeated key inside one table; this search catches a name used in
      // two of the tables.
      for (const FixedText& other : fixed) {
        if (other.name == entry.name) return Error(file, line, entry.name + " is given twice");
      }
      fixed.push_back(std::move(entry));
    }
  }
  for (const auto& [key, value] : *root) {
    if (key.str() != "texts" && key.str() != "formats" && key.str() != "paths") {
      return Error(file, LineOf(value), "unknown table '" + std::string(key.str()) + "'");
    }
  }
  return std::nullopt;
}

}  // namespace

// Looks for the glyph of a letter's capital, so a lowercase code needs only that one. 0x61 is
// looked up as 0x41 and 0xE9 as 0xC9, while 0xF7, the division sign in Latin-1, and 0xFF are
// looked up as themselves. The message names the code as written, not the capital.
std::optional<std::string> UndrawableReason(int code, const fontc::Font& font) {
  int drawn = code;
  if (code >= 'a' && code <= 'z') drawn = code - 0x20;
  else if (code == 0x9C) drawn = 0x8C;  // oe
  else if (code >= 0xE0 && code <= 0xFE && code != 0xF7) drawn = code - 0x20;
  if (font.FindCode(drawn) == nullptr) {
    return "character " + CodeText(code) + " has no glyph in the stroke font";
  }
  return std::nullopt;
}

// Walks a printf format and adds one letter per argument it takes, in call order: d for integers,
// c, s, and f for floating point. "%-*.2f" gives df, the star taking an int before the value.
// Length modifiers are not known, so "%ld" is refused at the l. On a fault kinds keeps what was
// found so far.
std::optional<std::string> FormatKinds(const std::string& format, std::string& kinds) {
  kinds.clear();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    const size_t start = i++;
    // The second sign of %% is consumed here, so it cannot start a conversion of its own.
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
    if (i < format.size() && format[i] == '*') { kinds += 'd'; ++i; }
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') { kinds += 'd'; ++i; }
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    }
    // Covers a lone percent sign at the end, such as "100%", as well as flags or digits with no
    // letter after them.
    if (i >= format.size()) return "unfinished conversion at the end of the text";
    switch (format[i]) {
      case 'd': case 'i': case 'u': case 'x': case 'X': kinds += 'd'; break;
      case 'c': kinds += 'c'; break;
      case 's': kinds += 's'; break;
      case 'f': case 'g': case 'e': kinds += 'f'; break;
      default:
        return "conversion '" + format.substr(start, i - start + 1) + "' is not one of %d %i %u %x %c %s %f %g %e";
    }
  }
  return std::nullopt;
}

// Needs input filled by ReadStringInput and a font ready for lookups. out is cleared first and may
// be partly filled when a fault is returned, so use it only on success.
std::optional<SourceError> CompileStrings(const StringInput& input, const fontc::Font& font,
                                          StringSources& out) {
  out = StringSources{};
  std::array<std::map<int, ReadText>, kLanguageCount> texts;
  for (int l = 0; l < kLanguageCount; ++l) {
    if (auto error = ReadLanguage(input.languages[l], font, l == 0, texts[l])) return error;
  }
  const SourceFile& english = input.languages[0];
  // This pass finds ids the English file lacks and the next finds ids another language lacks;
  // together they leave all languages with the same ids.
  for (int l = 1; l < kLanguageCount; ++l) {
    for (const auto& [id, text] : texts[l]) {
      if (!texts[0].count(id)) {
        return Error(input.languages[l], text.line,
                     "string " + std::to_string(id) + " is not in " + english.name);
      }
    }
  }
  // The map runs in rising id order, so out.strings ends up sorted by id.
  for (const auto& [id, text] : texts[0]) {
    StringEntry entry;
    entry.id = id;
    entry.name = text.name;
    entry.line = text.line;
    for (int l = 0; l < kLanguageCount; ++l) {
      const auto found = texts[l].find(id);
      if (found == texts[l].end()) {
        return Error(english, text.line,
                     "string " + std::to_string(id) + " has no text in " + input.languages[l].name);
      }
      entry.texts[l] = found->second.codes;
    }
    // Only the English text is tested here; an empty translation passes this step.
    if (entry.texts[0].empty()) {
      return Error(english, text.line, "string " + std::to_string(id) + " is empty (the English text is its key)");
    }
    out.strings.push_back(std::move(entry));
  }
  // The English text is the key: slots with one key share one translation, so they must agree.
  std::map<std::string, const StringEntry*> by_key;
  for (const StringEntry& entry : out.strings) {
    // The pointers stay valid because out.strings no longer grows. Each repeat is compared with
    // the first entry only, which is enough since equality carries over.
    const auto [first, added] = by_key.emplace(entry.texts[0], &entry);
    if (added) continue;
    for (int l = 1; l < kLanguageCount; ++l) {
      if (first->second->texts[l] != entry.texts[l]) {
        return Error(english, entry.line,
                     "string " + std::to_string(entry.id) + " repeats the key of string " +
                         std::to_string(first->second->id) + " but " + input.languages[l].name +
                         " translates them differently");
      }
    }
  }
  return ReadFixed(input.fixed, font, out.fixed);
}

std::optional<SourceError> ReadStringInput(const std::string& folder, const std::string& fixed,
                                           StringInput& input) {
  auto read = [](const std::string& path, SourceFile& file) -> std::optional<SourceError> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return SourceError{path, 0, "cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    file = SourceFile{path, text.str()};
    return std::nullopt;
  };
  for (int l = 0; l < kLanguageCount; ++l) {
    if (auto error = read(folder + "/" + kLanguageStems[l] + ".toml", input.languages[l])) return error;
  }
  return read(fixed, input.fixed);
}

}  // namespace xtlo
