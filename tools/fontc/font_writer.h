// Writes the compiled font as C++: the glyph table the title links and the header of the code
// map's names that the renderer and the front end include.
#pragma once

#include <string>

#include "tools/fontc/font_source.h"

namespace prismora::fontc {

// Header declaring the record types and the table (include path render/text/font_glyphs.h).
std::string GlyphTableHeader(const Font& font);
// The table itself: one record per glyph, the replacement mark first, unused stroke slots
// holding the end marker.
std::string GlyphTableSource(const Font& font);
// Header of named codes (include path render/text/glyph_codes.h).
std::string GlyphCodesHeader(const Font& font);

// Writes text to path unless the file already holds exactly that text, so an unchanged font does
// not rebuild its users; the write goes through a temporary file and a rename. Returns false when
// the file cannot be written. The string compiler writes its outputs the same way.
bool WriteIfChanged(const std::string& path, const std::string& text);

}  // namespace prismora::fontc
