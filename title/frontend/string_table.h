// The front end's localised strings: the language is chosen from the console's setting and the
// string file's texts replace the built-in ones.
#pragma once

namespace title {

// Start-up: chooses the language and loads its strings from the string file. A missing file or
// key leaves the built-in text.
void strings_choose_language_and_load();

}  // namespace title
