// The stroke font's source: the code map (codes.txt) and the glyph files. Parsing validates
// everything the title relies on, so a font that compiles can be drawn without further checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prismora::fontc {

inline constexpr int kMaxStrokes = 22;   // stroke slots of one glyph record
inline constexpr int kMaxGlyphs = 123;   // records of the glyph table
inline constexpr float kCoordMin = -1.0f;
inline constexpr float kCoordMax = 2.0f;

// Where and why a source was refused; printed as "file:line: message".
struct SourceError {
  std::string file;
  int line = 0;
  std::string message;
  std::string ToString() const;
};

// One name of the code map: a symbol that texts and code refer to by name.
struct CodeName {
  std::string name;
  int code = 0;
  bool blank = false;  // the glyph draws nothing (a narrow space); it must have no strokes
  std::string file;
  int line = 0;
};

struct CodeMap {
  std::vector<CodeName> entries;  // in file order; several names may share one code
  const CodeName* Find(std::string_view name) const;
};

struct Stroke {
  float x0, y0, x1, y1;
};

struct GlyphSource {
  int code = 0;              // 8-bit character code; 0 only for the replacement mark
  bool replacement = false;
  std::string label;         // how the source names it, for messages
  float advance = 0.0f;
  std::vector<Stroke> strokes;
  std::string file;
  int line = 0;
};

struct Font {
  CodeMap codes;
  std::vector<GlyphSource> glyphs;  // glyphs[0] is the replacement mark, the rest in source order
  const GlyphSource* FindCode(int code) const;
};

struct SourceFile {
  std::string name;  // as shown in messages
  std::string text;
};

struct FontInput {
  SourceFile codes;
  std::vector<SourceFile> glyph_files;
};

// Parses and validates a whole font. On failure returns the first fault found and leaves font
// unspecified.
std::optional<SourceError> CompileFont(const FontInput& input, Font& font);

// Parses the code map alone (the string compiler reads it too).
std::optional<SourceError> ParseCodeMap(const SourceFile& file, CodeMap& map);

// Reads the files from disk; a file that cannot be read is reported as "path:0: ...".
std::optional<SourceError> ReadFontInput(const std::string& codes_path,
                                         const std::vector<std::string>& glyph_paths,
                                         FontInput& input);

// Why a code can never carry a glyph of its own, or null when it can: the terminator, the two
// control codes, tab and newline, lower-case letters and the accented lower-case letters that
// draw their capital as a small capital.
const char* ReservedCodeReason(int code);

// Decodes one UTF-8 character at text[pos] to its Windows-1252 code and advances pos. Returns
// -1 for bytes that are not valid UTF-8 and -2 for a character the 8-bit set does not have.
int DecodeCp1252(std::string_view text, size_t& pos);

// The Unicode character of a Windows-1252 code (the inverse of DecodeCp1252); codes without one
// in 0x80..0x9F give themselves.
char32_t Cp1252ToUnicode(int code);

// Converts a UTF-8 text to the 8-bit codes the renderer draws, replacing tags such as {BOMB}
// with the code of that name. Fails with a message naming the first character or tag it cannot
// convert.
std::optional<std::string> TextToCodes(std::string_view utf8, const CodeMap& map,
                                       std::string& codes);

// Converts a text file line by line with TextToCodes, skipping blank lines and lines that start
// with '#'. The first line that cannot be converted is reported with its line number.
std::optional<SourceError> TextFileToCodes(const SourceFile& file, const CodeMap& map,
                                           std::vector<std::string>& lines);

}  // namespace prismora::fontc
