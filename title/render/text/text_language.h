// What the text renderer asks of the front end: the language chosen at start-up, which picks the
// digit-group separator; the localised strings text boxes show; the colour of highlighted words.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// The platform's language number when it is 3 to 6, otherwise 1 (English). Owned by the front
// end; until it lands, title/render/text_language_standin.cpp answers 1.
uint32_t strings_current_language();

// The localised text of string slot `id` (0 to 176), valid for the whole run; any other id gives
// a shared empty text. Owned by the front end; until it lands, the stand-in gives "" for all.
const char* strings_get(uint32_t id);

// r, g, b, a of the words a paragraph puts between '[' and ']'; the front end's state, read at
// each '['.
extern Vec4 frontend_highlight_colour;

}  // namespace title
