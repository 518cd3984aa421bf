// Every string the title shows is named by StringId (string_ids.h, written by the string compiler
// from the `id.kName` lines of content/strings/en.toml): the title holds no string id of its own,
// neither a number handed to a string call nor a numbered constant that stands for a string.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "strings/string_slots.h"
#include "tests/support/e2e.h"

namespace prismora::test {
namespace {

namespace fs = std::filesystem;

// The calls that take a string id, and which argument holds it (-1: the last), or which named
// field of an options record (`menu_open({.title = ...})`): the string library's, the menus' and
// the pages' own helpers that pass one on. A zero there is "no text".
struct StringCall {
  const char* name;
  int argument;
  const char* field = nullptr;
};
constexpr StringCall kStringCalls[] = {
    {"strings_get", 0},           {"text_box_add_string", 2}, {"menu_add_item", 0},
    {"menu_add_item", 5},         {"menu_open", 0, ".title"},          {"menu_set_title", 0},
    {"menu_add_hint", 2},         {"menu_hint_pair", 2},      {"help_page_draw_frame", 0},
    {"sample_draw_captioned", 0}, {"sample_draw_named_captioned", 0},
    {"AddHint", 2},               {"add_legend", 2},          {"draw_message", 0},
    {"column_headings", 1},       {"column_headings", 2},     {"DrawHeading", 1},
    {"OpenResultScreen", 0},      {"VolumeLabel", 1},         {"FlagLabel", 1},
    {"FlagLabel", 3},             {"FlagLabel", 4},           {"Block", 0},
};

// The text with each line comment dropped (its line break kept).
std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    }
    out += text[i];
  }
  return out;
}

// The top-level arguments of the call whose '(' is at open, or none when it is not closed.
std::vector<std::string> Arguments(const std::string& text, size_t open) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') {
      if (depth == 0) return arguments;
      --depth;
    }
    if (c == ',' && depth == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  return {};
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The value a braced options record gives its field ("{.page = 2, .title = kX}", ".title": "kX").
std::optional<std::string> FieldValue(const std::string& record, const std::string& field) {
  const size_t brace = record.find('{');
  if (brace == std::string::npos) return std::nullopt;
  for (const std::string& member : Arguments(record, brace)) {
    const size_t name = member.find_first_not_of(" \n");
    if (name == std::string::npos || member.compare(name, field.size(), field) != 0) continue;
    const size_t after = name + field.size();
    if (after < member.size() && IsWordChar(member[after])) continue;
    const size_t equals = member.find('=', after);
    if (equals != std::string::npos) return member.substr(equals + 1);
  }
  return std::nullopt;
}

// The string-id arguments of every string call in text.
std::vector<std::string> StringIdArguments(const std::string& text) {
  std::vector<std::string> found;
  for (const StringCall& call : kStringCalls) {
    const std::string name = call.name;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      if (at > 0 && IsWordChar(text[at - 1])) continue;
      size_t open = at + name.size();
      while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
      if (open >= text.size() || text[open] != '(') continue;
      const std::vector<std::string> arguments = Arguments(text, open);
      if (arguments.empty()) continue;
      const int index = call.argument < 0 ? int(arguments.size()) - 1 : call.argument;
      if (index >= int(arguments.size())) continue;
      if (call.field == nullptr) {
        found.push_back(arguments[size_t(index)]);
      } else if (auto value = FieldValue(arguments[size_t(index)], call.field)) {
        found.push_back(*value);
      }
    }
  }
  return found;
}

// A non-zero number, bare or cast ("127", "uint32_t(127)", "static_cast<uint32_t>(127)").
bool IsNumberedId(const std::string& argument) {
  static const std::regex kNumber(
      R"(\s*((u?int32_t|static_cast<u?int32_t>)\s*\(\s*)?0*[1-9]\d*u?\s*\)?\s*)");
  return std::regex_match(argument, kNumber);
}

// A constant as written: its name and what it is set to (a number, or a braced list).
struct Constant {
  std::string name;
  std::string value;
  std::string text;
};

// Every k... name set with '=' in text: scalars, enum members and arrays.
std::vector<Constant> Constants(const std::string& text) {
  std::vector<Constant> found;
  for (size_t at = 0; (at = text.find('k', at)) != std::string::npos; ++at) {
    if ((at > 0 && IsWordChar(text[at - 1])) || at + 1 >= text.size() ||
        !std::isupper(static_cast<unsigned char>(text[at + 1]))) {
      continue;
    }
    size_t end = at;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    size_t i = end;
    while (i < text.size() && (text[i] == ' ' || text[i] == '[')) {
      if (text[i] == '[') i = text.find(']', i);
      if (i == std::string::npos) return found;
      ++i;
    }
    if (i >= text.size() || text[i] != '=' || (i + 1 < text.size() && text[i + 1] == '=')) continue;
    size_t v = i + 1;
    while (v < text.size() && text[v] == ' ') ++v;
    size_t stop = v;
    if (v < text.size() && text[v] == '{') {
      int depth = 0;
      for (; stop < text.size(); ++stop) {
        if (text[stop] == '{') ++depth;
        if (text[stop] == '}' && --depth == 0) break;
      }
      ++stop;
    } else {
      stop = text.find_first_of(",;}\n", v);
    }
    if (stop == std::string::npos || stop > text.size()) continue;
    found.push_back(
        {text.substr(at, end - at), text.substr(v, stop - v), text.substr(at, stop - at)});
  }
  return found;
}

// The first name of each string-id argument in text: the names string calls are handed.
std::set<std::string> HandedNames(const std::string& text) {
  static const std::regex kFirstName(R"(^[^A-Za-z_:]*([A-Za-z_]\w*))");
  std::set<std::string> handed;
  for (const std::string& argument : StringIdArguments(WithoutComments(text))) {
    std::smatch m;
    if (std::regex_search(argument, m, kFirstName)) handed.insert(m[1].str());
  }
  return handed;
}

// Where a string id could hide in source, each place named by its shape. handed: the names that
// string calls anywhere in the title are handed (a constant may be used in another file).
std::vector<std::string> StringNumbers(const std::string& source,
                                       const std::set<std::string>& handed) {
  const std::string text = WithoutComments(source);
  std::vector<std::string> found;
  for (const std::string& argument : StringIdArguments(text)) {
    if (IsNumberedId(argument)) found.push_back("a number handed to a string call: " + argument);
  }
  // A constant holding a number (a list: any non-zero number in it) that a string call is handed.
  static const std::regex kNumberIn(R"((^|[^\w.])[1-9]\d*\b)");
  static const std::regex kNumber(R"(\d+u?)");
  for (const Constant& c : Constants(text)) {
    if (handed.count(c.name) == 0) continue;
    const bool numbered = c.value.rfind('{', 0) == 0 ? std::regex_search(c.value, kNumberIn)
                                                     : std::regex_match(c.value, kNumber) &&
                                                           std::stoul(c.value) != 0;
    if (numbered) found.push_back("a numbered constant handed to a string call: " + c.text);
  }
  // A constant or a list of them declared as string ids by its name, holding a value a string id
  // can have.
  static const std::regex kStringConstant(
      R"(constexpr\s+u?int32_t\s+(kString[A-Z]\w*|k\w*(String|StringId))\s*=\s*(\d+)u?\s*;)");
  for (std::sregex_iterator m(text.begin(), text.end(), kStringConstant), end; m != end; ++m) {
    const long value = std::stol((*m)[3].str().substr(0, 9));
    if (value > 0 && value < title::kStringSlotCount) {
      found.push_back("a numbered string constant: " + m->str());
    }
  }
  static const std::regex kStringList(R"(^k\w*(Strings|StringIds)$)");
  for (const Constant& c : Constants(text)) {
    if (c.value.rfind('{', 0) == 0 && std::regex_match(c.name, kStringList) &&
        std::regex_search(c.value, kNumberIn)) {
      found.push_back("a list of numbered strings: " + c.text);
    }
  }
  return found;
}

TEST(TitleStringIds, TheScanFindsEachShapeOfStringNumber) {
  const std::map<std::string, size_t> cases = {
      // Numbers handed to the string calls.
      {"strings_get(127);", 1},
      {"strings_get(uint32_t(163));", 1},
      {"menu_add_item(22, main_menu_return, nullptr, 0, nullptr, 0, nullptr);", 1},
      {"menu_add_item(kItem, handler, label, 1, nullptr, 37, nullptr);", 1},
      {"menu_open({.back = back, .draw = draw, .title = 115});", 1},
      {"menu_open({.back = back,\n           .title = uint32_t(115)});", 1},
      {"menu_set_title(129);", 1},
      {"text_box_add_string(box, *frontend_colour(kColourText), 56);", 1},
      {"menu_hint_pair(box, HINT_GLYPH_44, 44);", 1},
      {"AddHint(box, MODE_HINT_GLYPH_47, 47, !unlocked);", 1},
      // Numbered constants that reach a string call.
      {"constexpr int32_t kTitleExit = 115;\nvoid f() { menu_set_title(kTitleExit); }", 1},
      {"enum S : uint32_t {\n  kPromptJoin = 133,\n};\nconst char* t = strings_get(kPromptJoin);",
       1},
      {"constexpr uint32_t kViewNames[3] = {41, 42, 43};\nstrings_get(kViewNames[kind]);", 1},
      // Constants named as strings.
      {"inline constexpr uint32_t kStringMilestone = 121;", 1},
      {"inline constexpr uint32_t kDefaultNameString = 130;", 1},
      {"constexpr int32_t kDefaultNameStringId = 130;", 1},
      {"inline constexpr uint32_t kPowerUpEffectStrings[7] = {170, 171, 172, 173, 174, 175, 176};",
       1},
      // Names, no text and what is not a string id.
      {"strings_get(StringId::kDemonstrationNotice);", 0},
      {"strings_get(StringId::kRank1st + side.rank);", 0},
      {"menu_add_item(StringId::kYes, main_menu_return, nullptr, 0, nullptr, 0, nullptr);", 0},
      {"menu_open({.page = kPauseMenuPage, .back = pause_resume, .reset_cursor = 1});", 0},
      {"menu_open({.page = 2, .title = StringId::kPaused});", 0},
      {"constexpr uint32_t kViewNames[3] = {StringId::kViewFriends, StringId::kViewAroundMe, "
       "StringId::kViewTopScores};\nstrings_get(kViewNames[kind]);",
       0},
      {"constexpr int32_t kMainMenuPage = 1;\nmenu_open({.page = kMainMenuPage, .draw = d});", 0},
      {"inline constexpr int32_t kStringSlotCount = 177;", 0},
      {"inline constexpr int32_t kStringSlotSize = 512;", 0},
      {"enum PrimType : uint8_t {\n  kPrimString = 12,\n};", 0},
      {"// strings_get(127) in a comment\n", 0},
  };
  for (const auto& [text, count] : cases) {
    EXPECT_EQ(StringNumbers(text, HandedNames(text)).size(), count) << text;
  }
}

TEST(TitleStringIds, TheTitleNamesEveryStringIdByItsOneName) {
  const fs::path root = PRISMORA_SOURCE_DIR;
  std::map<fs::path, std::string> sources;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "title")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    sources[e.path().lexically_relative(root)] = ReadFile(e.path());
  }
  std::set<std::string> handed;
  for (const auto& [path, text] : sources) handed.merge(HandedNames(text));
  for (const auto& [path, text] : sources) {
    for (const std::string& where : StringNumbers(text, handed)) {
      ADD_FAILURE() << path.string() << ": " << where;
    }
  }
}

}  // namespace
}  // namespace prismora::test
