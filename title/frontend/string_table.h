// The front end's localised strings: the language is chosen from the console's setting and the
// string file's texts replace the built-in ones. The text renderer reads both through here.
#pragma once

#include <cstdint>

namespace title {

// Start-up: chooses the language and loads its strings from the string file. A missing file or
// key leaves the built-in text.
void strings_choose_language_and_load();

// The platform's language number when it is 3 to 6, otherwise 1 (English); picks the text
// renderer's digit-group separator.
uint32_t strings_current_language();

// The localised text of string slot `id` (0 to 176), valid for the whole run; any other id gives
// a shared empty text.
const char* strings_get(uint32_t id);

}  // namespace title
