// The string compiler's sources: one UTF-8 TOML file per language keyed by string id (English
// gives the ids, their names in the code and the keys; each other language must translate every
// one) and the file of fixed texts and formats. Compiling checks everything the title relies on and converts each
// text to the 8-bit codes the stroke font draws, tags such as {BOMB} included.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/fontc/font_source.h"

namespace xtlo {

using prismora::fontc::SourceError;
using prismora::fontc::SourceFile;

inline constexpr int kLanguageCount = 5;
// Source file stems and section names, in section order: English is the default section.
inline constexpr std::array<const char*, kLanguageCount> kLanguageStems = {"en", "de", "fr", "es",
                                                                           "it"};
inline constexpr std::array<const char*, kLanguageCount> kSectionNames = {
    "default", "german", "french", "spanish", "italian"};
inline constexpr int kMaxStringId = 176;
// The system screens' texts (sign-in, achievements, gamer card), which the shell draws over the
// game: in the file and the name index like any text, but outside the title's slots, so neither
// the title's key table nor its StringId names hold them.
inline constexpr int kFirstSystemStringId = 201;
inline constexpr int kMaxSystemStringId = 260;
inline constexpr bool IsSystemStringId(int id) {
  return id >= kFirstSystemStringId && id <= kMaxSystemStringId;
}
inline constexpr size_t kMaxTextLength = 511;  // a slot holds 512 bytes with its terminator

struct StringEntry {
  int id = 0;
  std::string name;                                // the code's name, StringId::<name>
  std::array<std::string, kLanguageCount> texts;  // 8-bit codes; texts[0] is the key
  int line = 0;                                    // in the English file
};

struct FixedText {
  std::string name;   // the C++ name the title uses
  std::string codes;  // 8-bit codes
  std::string kinds;  // argument kinds of a format ("" for a plain text): s string, d integer,
                      // c character, f floating point
  bool format = false;
};

struct StringSources {
  std::vector<StringEntry> strings;  // ascending ids
  std::vector<FixedText> fixed;      // by group, then by name
};

struct StringInput {
  std::array<SourceFile, kLanguageCount> languages;
  SourceFile fixed;
};

// Parses and checks every source. On failure returns the first fault as "file:line: message".
std::optional<SourceError> CompileStrings(const StringInput& input,
                                          const prismora::fontc::Font& font, StringSources& out);

// The argument kinds a printf format consumes, in order, or a message naming the conversion it
// does not accept. "%%" consumes nothing; '*' widths consume an integer.
std::optional<std::string> FormatKinds(const std::string& format, std::string& kinds);

// Why the font cannot draw code, or null when it can (lower-case letters draw their capital).
std::optional<std::string> UndrawableReason(int code, const prismora::fontc::Font& font);

// Reads the five language files (<folder>/<stem>.toml) and the fixed texts from disk.
std::optional<SourceError> ReadStringInput(const std::string& folder, const std::string& fixed,
                                           StringInput& input);

}  // namespace xtlo
