/*
 * Turns setting texts into values by strict whole-text matching; ParseBool and ParseNumber do not
 * call TrimBlanks, so a caller that allows blanks trims first.
 */
#include "runtime/base/text_values.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace zev::text {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Must return here: substr throws when it starts at npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "yes" || text == "true") return true;
  if (text == "0" || text == "no" || text == "false") return false;
  return std::nullopt;
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  // std::from_chars reads no '+' (and never the locale); a '-' right after one is no number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars succeeds on a leading number, so "12x" stops at the x, short of end, and is refused
  // here.
  if (error != std::errc() || stop != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars reads "inf" and "nan" without an error.
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

// The template's body is visible only here, so a type without an instantiation below fails to link
// in other sources.
template std::optional<int32_t> ParseNumber<int32_t>(std::string_view);
template std::optional<uint32_t> ParseNumber<uint32_t>(std::string_view);
template std::optional<int64_t> ParseNumber<int64_t>(std::string_view);
template std::optional<uint64_t> ParseNumber<uint64_t>(std::string_view);
template std::optional<float> ParseNumber<float>(std::string_view);
template std::optional<double> ParseNumber<double>(std::string_view);

}  // namespace zev::text
