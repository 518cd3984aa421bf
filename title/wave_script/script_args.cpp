/*
 * Splits one script line into a command word and name(value) pairs, and reads the values as
 * numbers. script_tokenise copies each text through script_args_set_word or script_args_add_pair
 * into args.text, where args.used marks the next free byte. The word and pair pointers aim into
 * that store, so a copied ScriptArgs would still point at the original's text. Nothing here resets
 * the tokens: each line needs a fresh ScriptArgs.
 */
#include "wave_script/script_args.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace title {

const char kScriptEmptyText[] = "";

namespace {

// The cast matters where char is signed: the ctype functions are undefined for negative values
// other than EOF.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

const char* SkipSpaces(const char* p) {
  while (*p != '\0' && IsSpace(*p)) ++p;
  return p;
}

// True when only spaces are left.
bool OnlySpacesFrom(const char* p) { return *SkipSpaces(p) == '\0'; }

}  // namespace

int32_t script_args_set_word(ScriptArgs& args, const char* text, int32_t length) {
  // The extra byte is the terminator: an empty store takes a word of 511 characters but not 512.
  if (length < 0 || args.used + length + 1 > kScriptArgTextBytes) return 0;
  char* copy = args.text + args.used;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  args.word = copy;
  args.used += length + 1;
  return 1;
}

int32_t script_args_add_pair(ScriptArgs& args, const char* name, int32_t name_length,
                             const char* value, int32_t value_length) {
  if (args.count >= kScriptArgPairs || name_length < 0 || value_length < 0) return 0;
  // Counts both terminators. For "ring count(5)" the word takes 5 bytes, then "count" goes to
  // offset 5 and "5" to offset 11, leaving used at 13.
  if (args.used + name_length + value_length + 2 > kScriptArgTextBytes) return 0;
  char* name_copy = args.text + args.used;
  std::memcpy(name_copy, name, static_cast<size_t>(name_length));
  name_copy[name_length] = '\0';
  char* value_copy = name_copy + name_length + 1;
  std::memcpy(value_copy, value, static_cast<size_t>(value_length));
  value_copy[value_length] = '\0';
  args.pairs[args.count] = {name_copy, value_copy};
  ++args.count;
  args.used += name_length + value_length + 2;
  return 1;
}

int32_t script_tokenise(ScriptArgs& args, const char* start, const char* end) {
  const char* p = start;
  while (p < end && IsSpace(*p)) ++p;
  if (p == end) return 1;
  const char* word = p;
  while (p < end && IsAlnum(*p)) ++p;
  // A line that does not start with a letter or digit is not a command: ignored, not a fault.
  if (p == word) return 1;
  // A word longer than the store is dropped; the line then has no word and is ignored.
  script_args_set_word(args, word, static_cast<int32_t>(p - word));
  while (p < end) {
    // Only a space separates arguments. A tab here gives an empty name and refuses the line,
    // although any white space may precede the word.
    if (*p == ' ') {
      ++p;
      continue;
    }
    const char* name = p;
    while (p < end && IsAlnum(*p)) ++p;
    if (p == name) return 0;
    const char* name_end = p;
    while (p < end && *p == ' ') ++p;
    // Must come before the read of *p, because end need not point at a zero.
    if (p == end) return 0;
    // The '(' must have something after it on the line, if only the ')'.
    if (*p != '(' || p + 1 == end) return 0;
    // The value runs to the first ')', so it may be empty or hold spaces but cannot contain a ')'.
    const char* value = ++p;
    while (p < end && *p != ')') ++p;
    if (p == end) return 0;
    if (script_args_add_pair(args, name, static_cast<int32_t>(name_end - name), value,
                             static_cast<int32_t>(p - value)) == 0) {
      // The word and the pairs stored so far stay in args after a refusal, so a caller must go by
      // the result.
      return 0;
    }
    ++p;
  }
  return 1;
}

const char* script_find_name(const ScriptArgs& args, const char* key) {
  for (int32_t i = 0; i < args.count; ++i) {
    if (std::strcmp(args.pairs[i].name, key) == 0) return args.pairs[i].value;
  }
  return kScriptEmptyText;
}

int32_t script_has_name(const ScriptArgs& args, const char* key) {
  for (int32_t i = 0; i < args.count; ++i) {
    if (std::strcmp(args.pairs[i].name, key) == 0) return 1;
  }
  return 0;
}

bool script_read_int(const char* text, int32_t* out) {
  const char* p = SkipSpaces(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  // Accumulated up to one past the magnitude of the 32-bit minimum; more digits only saturate.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t v = 0;
  bool overflow = false;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    // "2147483648" reaches the limit without passing it, so with a minus sign it is the exact
    // minimum; without one, the clamp below makes it 2147483647 and marks overflow.
    if (v > kLimit) {
      v = kLimit;
      overflow = true;
    }
    ++p;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) {
    v = std::numeric_limits<int32_t>::max();
    overflow = true;
  }
  *out = static_cast<int32_t>(v);
  // The value is already stored when this is false: "12x" gives 12 and false.
  return p != digits && !overflow && OnlySpacesFrom(p);
}

bool script_read_float(const char* text, float* out) {
  const char* p = SkipSpaces(text);
  // from_chars refuses a leading '+', so it is skipped here. In "+-5" it stays, and the text fails
  // instead of reading as -5.
  if (*p == '+' && p[1] != '-') ++p;
  double v = 0.0;
  const std::from_chars_result r =
      std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
  // The range is tested as a double, before the narrowing: "1e99" is finite there but too large
  // for a float, so it gives 0 and false.
  const bool finite = r.ec == std::errc{} && std::isfinite(v) &&
                      std::fabs(v) <= std::numeric_limits<float>::max();
  *out = finite ? static_cast<float>(v) : 0.0f;
  return finite && OnlySpacesFrom(r.ptr);
}

int32_t script_arg_int(const ScriptArgs& args, const char* key) {
  int32_t v = 0;
  // The result is ignored on purpose of leniency: a missing key reads as empty text and gives 0.
  // script_has_name tells that from a written 0.
  script_read_int(script_find_name(args, key), &v);
  return v;
}

float script_arg_float(const ScriptArgs& args, const char* key) {
  float v = 0.0f;
  script_read_float(script_find_name(args, key), &v);
  return v;
}

int32_t script_arg_bool(const ScriptArgs& args, const char* key) {
  return script_arg_int(args, key) != 0 ? 1 : 0;
}

}  // namespace title
