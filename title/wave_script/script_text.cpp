/*
 * Checks a whole script and collects readable faults with their line numbers. script_check_text
 * walks the lines; CheckLine tokenises each with the same script_tokenise the number readers are
 * built around, looks up the command's keys, and passes each accepted argument to CheckValue.
 * Grammar faults and unknown commands end a line's check, while argument faults let it go on, so
 * one line can yield several messages.
 */
#include "wave_script/script_text.h"

#include <cstring>
#include <string>

#include "wave_script/script_args.h"
#include "wave_script/script_words.h"

namespace title {

namespace {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The key list ends with a null pointer; a list without one would be read past its end.
bool KeyReadBy(const char* const* keys, const char* name) {
  for (; *keys != nullptr; ++keys) {
    if (Is(*keys, name)) return true;
  }
  return false;
}

void CheckValue(const char* word, const char* name, const char* value,
                std::vector<std::string>& faults) {
  const std::string what = std::string("'") + name + "(" + value + ")'";
  int32_t i = 0;
  float f = 0.0f;
  if (Is(name, kScriptKeyCount)) {
    // A number beyond 32 bits fails here rather than in the range test, because script_read_int
    // returns false when it saturates.
    if (!script_read_int(value, &i)) {
      faults.push_back(what + " wants a whole number");
    } else if (i < 0 || i > kScriptCountMax) {
      faults.push_back(what + " wants a count from 0 to " + std::to_string(kScriptCountMax));
    }
  } else if (Is(name, kScriptKeyFormation)) {
    if (!script_read_int(value, &i) || i < 0 || i > 2) {
      faults.push_back(what + " wants 0 (whole wall), 1 or 2 (half wall)");
    }
  } else if (Is(name, kScriptKeyType)) {
    if (script_type_word_find(value) == nullptr) faults.push_back(what + " names no enemy type");
  } else if (Is(name, kScriptKeySide)) {
    // The length test refuses a longer value even if script_side_code gives it a code.
    if (script_side_code(value) < 0 || std::strlen(value) != 1) {
      faults.push_back(what + " wants one of N, S, E, W");
    }
  } else if (Is(name, kScriptKeyPlace)) {
    const int32_t place = script_place_code(value);
    if (place < 0) {
      faults.push_back(what + " names no place");
    } else if (Is(word, kScriptWordRing) && place != kPlaceLead && place != kPlaceCentre) {
      faults.push_back(what + ": a ring is centred on 'Player' or 'Centre' only");
    }
  } else if (!script_read_float(value, &f)) {
    // Any key not named above is read as a decimal number, so a new key with word values needs its
    // own branch before this one.
    faults.push_back(what + " wants a finite number");
  } else if (f < 0.0f && !Is(name, kScriptKeyAngle)) {
    // Only the angle may be negative: -90 passes for it and is a fault for other numeric keys.
    faults.push_back(what + " wants a number of at least 0");
  }
}

// The faults of one line, as the game would read it.
void CheckLine(const char* start, const char* end, std::vector<std::string>& faults) {
  ScriptArgs args;
  if (script_tokenise(args, start, end) == 0) {
    faults.push_back("bad line '" + std::string(start, end) +
                     "': a command word, then name(value) arguments (at most " +
                     std::to_string(kScriptArgPairs) + ")");
    // Stops here because args may hold only part of the line's tokens.
    return;
  }
  if (args.word[0] == '\0') {
    // The game ignores such a line; in a script it is a slip (a stray character or a word too
    // long to store).
    if (start != end && std::string(start, end).find_first_not_of(" \t") != std::string::npos) {
      faults.push_back("'" + std::string(start, end) + "' does not start with a command word");
    }
    return;
  }
  const char* const* keys = script_command_keys(args.word);
  if (keys == nullptr) {
    faults.push_back(std::string("unknown command '") + args.word + "'");
    return;
  }
  for (int32_t i = 0; i < args.count; ++i) {
    const char* name = args.pairs[i].name;
    if (!KeyReadBy(keys, name)) {
      faults.push_back(std::string("'") + args.word + "' has no argument '" + name + "'");
      continue;
    }
    // Compares pointers, not texts. Lookup returns the first pair's value and each pair has its
    // own copy, so a repeated key is caught even when both values are equal.
    if (script_find_name(args, name) != args.pairs[i].value) {
      faults.push_back(std::string("'") + name + "' is given twice (the first value counts)");
      continue;
    }
    CheckValue(args.word, name, args.pairs[i].value, faults);
  }
  // Applies only to commands whose key list includes the type. An empty "type()" counts as given
  // here; its value has already gone through CheckValue.
  if (KeyReadBy(keys, kScriptKeyType) && script_has_name(args, kScriptKeyType) == 0) {
    faults.push_back(std::string("'") + args.word + "' names no type, so it makes nothing");
  }
  if (Is(args.word, kScriptWordEdge) && script_has_name(args, kScriptKeySide) == 0) {
    faults.push_back("'edge' names no side, so it makes nothing");
  }
}

}  // namespace

std::vector<ScriptFault> script_check_text(const char* text) {
  std::vector<ScriptFault> faults;
  script_for_each_line(text, [&](const char* start, const char* end, int32_t line) {
    // CheckLine does not know its line number, so its messages are gathered apart and paired with
    // the number afterwards, in script order.
    std::vector<std::string> messages;
    CheckLine(start, end, messages);
    for (std::string& m : messages) faults.push_back({line, std::move(m)});
  });
  return faults;
}

}  // namespace title
