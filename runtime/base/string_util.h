#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zev::string {

// True when the two UTF-8 texts are equal under full Unicode case folding ("STRASSE" equals
// "straße"). Invalid byte sequences compare byte for byte.
bool utf8_equal_case(std::string_view a, std::string_view b);

// The text with full Unicode case folding applied (invalid bytes copied as they are).
std::string utf8_fold_case(std::string_view text);

}  // namespace zev::string
