// Renders the font into one PNG sheet for review: every glyph in a cell with its capital line,
// baseline and advance marked, then sample lines of text.
#pragma once

#include <string>
#include <vector>

#include "tools/fontc/font_source.h"

namespace prismora::fontc {

// sample_lines hold 8-bit codes (see TextToCodes). Lower-case letters and the accented
// lower-case letters are drawn as small capitals the way the title draws them. Returns false with
// a message when the file cannot be written.
bool WritePreviewSheet(const Font& font, const std::vector<std::string>& sample_lines,
                       const std::string& path, std::string& error);

}  // namespace prismora::fontc
