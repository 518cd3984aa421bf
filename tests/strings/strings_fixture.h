// Shared fixtures of the string tests: the shipped stroke font, a small valid set of string
// sources, and a string file built from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fontc/font_source.h"
#include "tools/xtlo/xtlo_source.h"

namespace strings_test {

// The font compiled from content/font (once per process).
const prismora::fontc::Font& ShippedFont();

// Three strings in five languages and two fixed entries. English:
//   1.kPlay = "Play", 2.kOptions = "Options", 5.kPlayAgain = "Play" (a repeated key, translated
//   alike).
xtlo::StringInput SmallInput();

// The string file of SmallInput.
std::vector<uint8_t> SmallFile();

// The folder of the shipped string sources.
std::string ShippedStringsFolder();

}  // namespace strings_test
