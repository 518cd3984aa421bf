/*
 * Builds the inputs the string tests share, from the real font sources and a few short texts held
 * in memory. SmallInput goes through the string compiler together with ShippedFont, and SmallFile
 * turns the result into file bytes. A fixture that cannot be built aborts the process, so callers
 * get no error to handle.
 */
#include "tests/strings/strings_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tools/xtlo/xtlo_writer.h"

namespace strings_test {

namespace fontc = prismora::fontc;

const fontc::Font& ShippedFont() {
  static const fontc::Font font = [] {
    const std::filesystem::path folder = std::filesystem::path(PRISMORA_SOURCE_DIR) / "content/font";
    std::vector<std::string> glyphs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".glyphs") glyphs.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order; sorting hands the font compiler the same input order
    // on every machine.
    std::sort(glyphs.begin(), glyphs.end());
    fontc::FontInput input;
    fontc::Font compiled;
    auto error = fontc::ReadFontInput((folder / "codes.txt").string(), glyphs, input);
    if (!error) error = fontc::CompileFont(input, compiled);
    if (error) std::abort();
    return compiled;
  }();
  return font;
}

xtlo::StringInput SmallInput() {
  xtlo::StringInput input;
  // Ids 1 and 5 share one English text, so each translation must also give them equal texts or the
  // compile is refused.
  input.languages[0] = {"en.toml", "1.kPlay = \"Play\"\n2.kOptions = \"Options\"\n5.kPlayAgain = \"Play\"\n"};
  input.languages[1] = {"de.toml", "1 = \"Spielen\"\n2 = \"Optionen\"\n5 = \"Spielen\"\n"};
  input.languages[2] = {"fr.toml", "1 = \"Jouer\"\n2 = \"Œuvres\"\n5 = \"Jouer\"\n"};
  input.languages[3] = {"es.toml", "1 = \"Jugar\"\n2 = \"Opciones\"\n5 = \"Jugar\"\n"};
  input.languages[4] = {"it.toml", "1 = \"Gioca\"\n2 = \"Opzioni\"\n5 = \"Gioca\"\n"};
  input.fixed = {"fixed.toml",
                 "[texts]\nTITLE = \"PRISMORA {BOMB}\"\n[formats]\nTIME = { text = \"%d:%02d\", "
                 "args = \"dd\" }\n"};
  return input;
}

std::vector<uint8_t> SmallFile() {
  xtlo::StringSources sources;
  if (xtlo::CompileStrings(SmallInput(), ShippedFont(), sources)) std::abort();
  return xtlo::BuildStringFile(sources);
}

std::string ShippedStringsFolder() { return std::string(PRISMORA_SOURCE_DIR) + "/content/strings"; }

}  // namespace strings_test
