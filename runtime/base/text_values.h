// The texts of settings (flags, named variables, configuration values): one grammar for every
// reader, independent of the C locale, so "0.5" reads the same whatever the host's decimal mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zev::text {

// The text without spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// "1", "yes" and "true" give true; "0", "no" and "false" give false. Matching is exact: "True",
// "YES" and " yes" give none (trim first where blanks are allowed).
std::optional<bool> ParseBool(std::string_view text);

// A decimal number that fills the whole text: an optional sign ('-' only where T has negative
// values), digits, and for float and double a fraction and an exponent. None for anything else
// (blanks included), for a value that does not fit T, and for a float or double that is not
// finite ("inf", "nan", or too large for T). Defined for int32_t, uint32_t, int64_t, uint64_t,
// float and double.
template <typename T>
std::optional<T> ParseNumber(std::string_view text);

}  // namespace zev::text
