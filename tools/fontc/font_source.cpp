#include "tools/fontc/font_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace prismora::fontc {

namespace {

// Characters of Windows-1252's 0x80..0x9F block, by Unicode value.
struct HighCode {
  char32_t unicode;
  int code;
};
constexpr HighCode kHighCodes[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
    {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
    {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
    {0x017E, 0x9E}, {0x0178, 0x9F},
};

std::string CodeText(int code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", code);
  return buffer;
}

struct Token {
  enum Kind { kWord, kChar } kind = kWord;
  std::string text;  // the word, or the quoted character as written
  int code = 0;      // kChar: DecodeCp1252's result
};

// Splits one line into words and quoted characters; '#' at the start of a token opens a comment.
std::optional<std::string> Tokenize(std::string_view line, std::vector<Token>& tokens) {
  tokens.clear();
  size_t pos = 0;
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos;
      continue;
    }
    if (c == '#') break;
    Token token;
    if (c == '\'') {
      const size_t start = pos++;
      if (pos >= line.size()) return "unterminated quoted character";
      token.kind = Token::kChar;
      token.code = DecodeCp1252(line, pos);
      if (token.code == -1) return "quoted character is not valid UTF-8";
      if (pos >= line.size() || line[pos] != '\'') return "a quoted character holds exactly one character";
      ++pos;
      token.text = std::string(line.substr(start, pos - start));
    } else {
      const size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') ++pos;
      token.text = std::string(line.substr(start, pos - start));
    }
    tokens.push_back(std::move(token));
  }
  return std::nullopt;
}

bool IsName(std::string_view word) {
  if (word.empty() || word[0] < 'A' || word[0] > 'Z') return false;
  for (char c : word) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// A number of the source: any form from_chars reads, so "nan" and "inf" reach the range check.
std::optional<float> ParseFloat(std::string_view word, bool& finite) {
  float value = 0.0f;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  if (result.ptr != word.data() + word.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    finite = false;
    return value;
  }
  if (result.ec != std::errc()) return std::nullopt;
  finite = std::isfinite(value);
  return value;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class GlyphParser {
 public:
  explicit GlyphParser(Font& font) : font_(font) {}

  std::optional<SourceError> ParseFile(const SourceFile& file);
  // Checks what only the whole font can show and puts the replacement mark first.
  std::optional<SourceError> Finish(const SourceFile& last_file, int last_line);

 private:
  std::optional<SourceError> Fail(int line, std::string message) const {
    return SourceError{file_->name, line, std::move(message)};
  }
  std::optional<SourceError> Header(const std::vector<Token>& tokens, int line);
  std::optional<SourceError> Directive(const std::vector<Token>& tokens, int line);
  std::optional<SourceError> Polyline(const std::vector<Token>& tokens, int line, bool closed);
  std::optional<SourceError> Copy(const std::vector<Token>& tokens, int line);
  std::optional<SourceError> AddStroke(const Stroke& stroke, int line);
  // Resolves a glyph's name: a quoted character, a code-map name or "replacement".
  std::optional<SourceError> ResolveTarget(const Token& token, int line, int& code,
                                           bool& replacement) const;
  const GlyphSource* FindGlyph(int code, bool replacement) const;
  GlyphSource& Current() { return font_.glyphs[current_]; }

  Font& font_;
  const SourceFile* file_ = nullptr;
  bool in_glyph_ = false;
  size_t current_ = 0;
};

std::optional<SourceError> GlyphParser::ParseFile(const SourceFile& file) {
  file_ = &file;
  const auto lines = SplitLines(file.text);
  std::vector<Token> tokens;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    if (auto problem = Tokenize(lines[i], tokens)) return Fail(line, *problem);
    if (tokens.empty()) continue;
    auto error = in_glyph_ ? Directive(tokens, line) : Header(tokens, line);
    if (error) return error;
  }
  if (in_glyph_) return Fail(Current().line, "glyph " + Current().label + " has no 'end'");
  return std::nullopt;
}

std::optional<SourceError> GlyphParser::Finish(const SourceFile& last_file, int last_line) {
  file_ = &last_file;
  auto mark = font_.glyphs.end();
  for (auto it = font_.glyphs.begin(); it != font_.glyphs.end(); ++it) {
    if (it->replacement) mark = it;
  }
  if (mark == font_.glyphs.end()) return Fail(last_line, "the font has no 'replacement' glyph");
  if (mark->strokes.empty()) {
    return SourceError{mark->file, mark->line, "the replacement glyph must be visible (no strokes)"};
  }
  std::rotate(font_.glyphs.begin(), mark, mark + 1);
  for (const CodeName& entry : font_.codes.entries) {
    const GlyphSource* glyph = font_.FindCode(entry.code);
    if (glyph == nullptr) {
      return SourceError{entry.file, entry.line, "code " + entry.name + " (" +
                                                     std::to_string(entry.code) + ") has no glyph"};
    }
    if (!entry.blank && glyph->strokes.empty()) {
      return SourceError{glyph->file, glyph->line,
                         "glyph " + glyph->label +
                             " has no strokes (mark its code 'blank' in the code map if it is "
                             "meant to be empty)"};
    }
    if (entry.blank && !glyph->strokes.empty()) {
      return SourceError{glyph->file, glyph->line,
                         "glyph " + glyph->label + " is marked blank in the code map but has strokes"};
    }
  }
  return std::nullopt;
}

std::optional<SourceError> GlyphParser::ResolveTarget(const Token& token, int line, int& code,
                                                      bool& replacement) const {
  replacement = false;
  if (token.kind == Token::kChar) {
    if (token.code < 0) return Fail(line, token.text + " is not in the 8-bit character set");
    code = token.code;
  } else if (token.text == "replacement") {
    replacement = true;
    code = 0;
    return std::nullopt;
  } else if (IsName(token.text)) {
    const CodeName* entry = font_.codes.Find(token.text);
    if (entry == nullptr) return Fail(line, "unknown code name '" + token.text + "'");
    code = entry->code;
  } else {
    return Fail(line, "expected a quoted character, a code name or 'replacement', found '" +
                          token.text + "'");
  }
  if (const char* reason = ReservedCodeReason(code)) {
    return Fail(line, "reserved code " + CodeText(code) + " (" + token.text + "): " + reason);
  }
  return std::nullopt;
}

const GlyphSource* GlyphParser::FindGlyph(int code, bool replacement) const {
  for (const GlyphSource& glyph : font_.glyphs) {
    if (replacement ? glyph.replacement : (!glyph.replacement && glyph.code == code)) return &glyph;
  }
  return nullptr;
}

std::optional<SourceError> GlyphParser::Header(const std::vector<Token>& tokens, int line) {
  if (tokens[0].kind != Token::kWord || tokens[0].text != "glyph") {
    return Fail(line, "expected 'glyph', found '" + tokens[0].text + "'");
  }
  if (tokens.size() != 4 || tokens[2].text != "advance") {
    return Fail(line, "expected: glyph <'c'|NAME|replacement> advance <number>");
  }
  int code = 0;
  bool replacement = false;
  if (auto error = ResolveTarget(tokens[1], line, code, replacement)) return error;
  if (const GlyphSource* first = FindGlyph(code, replacement)) {
    return Fail(line, "duplicate glyph " + tokens[1].text + " (code " + CodeText(code) +
                          ", first at " + first->file + ":" + std::to_string(first->line) + ")");
  }
  if (font_.glyphs.size() >= static_cast<size_t>(kMaxGlyphs)) {
    return Fail(line, "more than " + std::to_string(kMaxGlyphs) + " glyphs");
  }
  bool finite = true;
  const auto advance = ParseFloat(tokens[3].text, finite);
  if (!advance) return Fail(line, "advance '" + tokens[3].text + "' is not a number");
  if (!finite || *advance <= 0.0f || *advance > kCoordMax) {
    return Fail(line, "advance " + tokens[3].text + " is outside (0, 2]");
  }
  GlyphSource glyph;
  glyph.code = code;
  glyph.replacement = replacement;
  glyph.label = tokens[1].text;
  glyph.advance = *advance;
  glyph.file = file_->name;
  glyph.line = line;
  font_.glyphs.push_back(std::move(glyph));
  current_ = font_.glyphs.size() - 1;
  in_glyph_ = true;
  return std::nullopt;
}

std::optional<SourceError> GlyphParser::Directive(const std::vector<Token>& tokens, int line) {
  const std::string& word = tokens[0].text;
  if (tokens[0].kind == Token::kWord) {
    if (word == "end") {
      if (tokens.size() != 1) return Fail(line, "'end' takes nothing after it");
      in_glyph_ = false;
      return std::nullopt;
    }
    if (word == "line") return Polyline(tokens, line, false);
    if (word == "loop") return Polyline(tokens, line, true);
    if (word == "copy") return Copy(tokens, line);
  }
  return Fail(line, "expected 'line', 'loop', 'copy' or 'end', found '" + word + "'");
}

std::optional<SourceError> GlyphParser::Polyline(const std::vector<Token>& tokens, int line,
                                                 bool closed) {
  const size_t numbers = tokens.size() - 1;
  const size_t min_points = closed ? 3 : 2;
  if (numbers % 2 != 0 || numbers < 2 * min_points) {
    return Fail(line, std::string("'") + tokens[0].text + "' needs at least " +
                          std::to_string(min_points) + " points as x y pairs");
  }
  std::vector<float> values;
  for (size_t i = 1; i < tokens.size(); ++i) {
    bool finite = true;
    const auto value = tokens[i].kind == Token::kWord ? ParseFloat(tokens[i].text, finite)
                                                      : std::nullopt;
    if (!value) return Fail(line, "'" + tokens[i].text + "' is not a number");
    if (!finite) return Fail(line, "coordinate " + tokens[i].text + " is not finite");
    if (*value < kCoordMin || *value > kCoordMax) {
      return Fail(line, "coordinate " + tokens[i].text + " is outside [-1, 2]");
    }
    values.push_back(*value);
  }
  const size_t points = values.size() / 2;
  for (size_t p = 0; p + 1 < points; ++p) {
    if (auto error = AddStroke({values[2 * p], values[2 * p + 1], values[2 * p + 2],
                                values[2 * p + 3]}, line)) {
      return error;
    }
  }
  if (closed) {
    const size_t last = 2 * (points - 1);
    if (auto error = AddStroke({values[last], values[last + 1], values[0], values[1]}, line)) {
      return error;
    }
  }
  return std::nullopt;
}

std::optional<SourceError> GlyphParser::Copy(const std::vector<Token>& tokens, int line) {
  if (tokens.size() != 2) return Fail(line, "expected: copy <'c'|NAME>");
  int code = 0;
  bool replacement = false;
  if (auto error = ResolveTarget(tokens[1], line, code, replacement)) return error;
  const GlyphSource* source = FindGlyph(code, replacement);
  if (source == nullptr || source == &Current()) {
    return Fail(line, "copy of " + tokens[1].text + ", which is not defined above");
  }
  if (source->advance != Current().advance) {
    return Fail(line, "copy of " + tokens[1].text +
                          " needs the same advance (strokes are in advance units)");
  }
  const std::vector<Stroke> strokes = source->strokes;  // Current() may move while adding
  for (const Stroke& stroke : strokes) {
    if (auto error = AddStroke(stroke, line)) return error;
  }
  return std::nullopt;
}

std::optional<SourceError> GlyphParser::AddStroke(const Stroke& stroke, int line) {
  if (stroke.x0 == stroke.x1 && stroke.y0 == stroke.y1) {
    return Fail(line, "zero-length stroke");
  }
  GlyphSource& glyph = Current();
  if (glyph.strokes.size() >= static_cast<size_t>(kMaxStrokes)) {
    return Fail(line, "glyph " + glyph.label + " has more than " + std::to_string(kMaxStrokes) +
                          " strokes");
  }
  glyph.strokes.push_back(stroke);
  return std::nullopt;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

}  // namespace

std::string SourceError::ToString() const {
  return file + ":" + std::to_string(line) + ": " + message;
}

const CodeName* CodeMap::Find(std::string_view name) const {
  for (const CodeName& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const GlyphSource* Font::FindCode(int code) const {
  for (const GlyphSource& glyph : glyphs) {
    if (!glyph.replacement && glyph.code == code) return &glyph;
  }
  return nullptr;
}

const char* ReservedCodeReason(int code) {
  if (code == 0) return "the text terminator; the replacement mark is glyph record 0";
  if (code == 4) return "control code: toggles raised drawing";
  if (code == 7) return "control code: toggles half-height drawing";
  if (code == 9 || code == 10) return "tab and newline never reach the renderer";
  if (code >= 'a' && code <= 'z') return "lower-case letters draw their capital as a small capital";
  if ((code >= 0xE0 && code <= 0xEF) || (code >= 0xF1 && code <= 0xF6) || code == 0xF8 ||
      (code >= 0xF9 && code <= 0xFC) || code == 0x9C) {
    return "accented lower-case letters draw their capital as a small capital";
  }
  return nullptr;
}

int DecodeCp1252(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    ++pos;
    return -1;
  }
  if (pos + length > text.size()) {
    pos = text.size();
    return -1;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      pos += i;
      return -1;
    }
    value = (value << 6) | (next & 0x3F);
  }
  pos += length;
  if (value < 0x80 || (value >= 0xA0 && value <= 0xFF)) return static_cast<int>(value);
  for (const HighCode& high : kHighCodes) {
    if (high.unicode == value) return high.code;
  }
  return -2;
}

char32_t Cp1252ToUnicode(int code) {
  for (const HighCode& high : kHighCodes) {
    if (high.code == code) return high.unicode;
  }
  return static_cast<char32_t>(code & 0xFF);
}

std::optional<std::string> TextToCodes(std::string_view utf8, const CodeMap& map,
                                       std::string& codes) {
  codes.clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (utf8[pos] == '{') {
      const size_t close = utf8.find('}', pos);
      if (close == std::string_view::npos) return "unclosed tag at byte " + std::to_string(pos);
      const std::string name(utf8.substr(pos + 1, close - pos - 1));
      const CodeName* entry = map.Find(name);
      if (entry == nullptr) return "unknown tag {" + name + "}";
      codes.push_back(static_cast<char>(entry->code));
      pos = close + 1;
      continue;
    }
    const size_t start = pos;
    const int code = DecodeCp1252(utf8, pos);
    if (code == -1) return "invalid UTF-8 at byte " + std::to_string(start);
    if (code == -2) {
      return "character '" + std::string(utf8.substr(start, pos - start)) +
             "' is not in the 8-bit character set";
    }
    codes.push_back(static_cast<char>(code));
  }
  return std::nullopt;
}

std::optional<SourceError> TextFileToCodes(const SourceFile& file, const CodeMap& map,
                                           std::vector<std::string>& lines) {
  lines.clear();
  const auto source_lines = SplitLines(file.text);
  for (size_t i = 0; i < source_lines.size(); ++i) {
    std::string_view line = source_lines[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    std::string codes;
    if (auto problem = TextToCodes(line, map, codes)) {
      return SourceError{file.name, static_cast<int>(i) + 1, *problem};
    }
    lines.push_back(std::move(codes));
  }
  return std::nullopt;
}

std::optional<SourceError> ParseCodeMap(const SourceFile& file, CodeMap& map) {
  map.entries.clear();
  const auto lines = SplitLines(file.text);
  std::vector<Token> tokens;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    auto fail = [&](std::string message) {
      return SourceError{file.name, line, std::move(message)};
    };
    if (auto problem = Tokenize(lines[i], tokens)) return fail(*problem);
    if (tokens.empty()) continue;
    const bool blank = tokens.size() == 3 && tokens[2].text == "blank";
    if ((tokens.size() != 2 && !blank) || tokens[0].kind != Token::kWord ||
        tokens[1].kind != Token::kWord) {
      return fail("expected: NAME <code> [blank]");
    }
    if (!IsName(tokens[0].text)) {
      return fail("'" + tokens[0].text + "' is not a name (capitals, digits and '_')");
    }
    if (const CodeName* first = map.Find(tokens[0].text)) {
      return fail("duplicate name " + tokens[0].text + " (first at line " +
                  std::to_string(first->line) + ")");
    }
    const std::string& number = tokens[1].text;
    const bool hex = number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    const char* begin = number.data() + (hex ? 2 : 0);
    const char* end = number.data() + number.size();
    long value = 0;
    const auto result = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (result.ptr != end || result.ec == std::errc::invalid_argument) {
      return fail("'" + number + "' is not a code");
    }
    if (result.ec == std::errc::result_out_of_range || value < 0 || value > 255) {
      return fail("code " + number + " is outside 0..255");
    }
    const int code = static_cast<int>(value);
    if (const char* reason = ReservedCodeReason(code)) {
      return fail("reserved code " + CodeText(code) + ": " + reason);
    }
    map.entries.push_back({tokens[0].text, code, blank, file.name, line});
  }
  return std::nullopt;
}

std::optional<SourceError> CompileFont(const FontInput& input, Font& font) {
  font = Font{};
  if (auto error = ParseCodeMap(input.codes, font.codes)) return error;
  GlyphParser parser(font);
  for (const SourceFile& file : input.glyph_files) {
    if (auto error = parser.ParseFile(file)) return error;
  }
  const SourceFile& last = input.glyph_files.empty() ? input.codes : input.glyph_files.back();
  return parser.Finish(last, static_cast<int>(SplitLines(last.text).size()));
}

std::optional<SourceError> ReadFontInput(const std::string& codes_path,
                                         const std::vector<std::string>& glyph_paths,
                                         FontInput& input) {
  input = FontInput{};
  input.codes.name = codes_path;
  if (!ReadWholeFile(codes_path, input.codes.text)) {
    return SourceError{codes_path, 0, "cannot read the file"};
  }
  for (const std::string& path : glyph_paths) {
    SourceFile file{path, {}};
    if (!ReadWholeFile(path, file.text)) return SourceError{path, 0, "cannot read the file"};
    input.glyph_files.push_back(std::move(file));
  }
  return std::nullopt;
}

}  // namespace prismora::fontc
