// The token grammar of one wave-script line: a command word, then name(value) arguments. The
// tokens are kept in a fixed 512-byte store on the caller's stack, so reading a line allocates
// nothing. Used by the game's script loader and by the content compiler's check, so both read a
// line the same way.
#pragma once

#include <cstdint>

namespace title {

inline constexpr int32_t kScriptArgPairs = 16;
inline constexpr int32_t kScriptArgTextBytes = 512;

// The text every absent word and value points at.
extern const char kScriptEmptyText[];

struct ScriptArgPair {
  const char* name;
  const char* value;
};

// The tokens of one line. `word` is kScriptEmptyText until a word is stored.
struct ScriptArgs {
  const char* word = kScriptEmptyText;
  int32_t count = 0;
  ScriptArgPair pairs[kScriptArgPairs] = {};
  int32_t used = 0;
  char text[kScriptArgTextBytes] = {};
};

// Stores the word (length bytes, then a zero); 0 and no change when it does not fit the store.
int32_t script_args_set_word(ScriptArgs& args, const char* text, int32_t length);
// Stores one name(value) pair; 0 and no change when 16 pairs are held or the texts do not fit.
int32_t script_args_add_pair(ScriptArgs& args, const char* name, int32_t name_length,
                             const char* value, int32_t value_length);
// 1 when [start, end) has the grammar (the word may be absent: a blank line, or one whose first
// non-space character is not a letter or digit); 0 for garbage after a word, a name without a
// '(' or ')', or a 17th argument.
int32_t script_tokenise(ScriptArgs& args, const char* start, const char* end);

// The value of the first pair named `key`; kScriptEmptyText when none is.
const char* script_find_name(const ScriptArgs& args, const char* key);
int32_t script_has_name(const ScriptArgs& args, const char* key);
// The value as a decimal integer: leading spaces and a sign, then digits up to the first other
// character; no digits read 0, and a value beyond 32 bits saturates instead of overflowing.
int32_t script_arg_int(const ScriptArgs& args, const char* key);
// The value as a decimal number read the same way (a prefix, independent of the locale); no
// number, or one that is not finite as a 32-bit float, reads 0.
float script_arg_float(const ScriptArgs& args, const char* key);
int32_t script_arg_bool(const ScriptArgs& args, const char* key);

// The readers behind the three above; each returns whether the whole text (but for surrounding
// spaces) was one well-formed value of its kind, so a check can refuse "12x" or "1e99".
bool script_read_int(const char* text, int32_t* out);
bool script_read_float(const char* text, float* out);

}  // namespace title
