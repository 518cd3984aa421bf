// A wave script as text: the walk over its lines, and the content check that reads a script the
// way the game does and names every fault with its line. The game itself is lenient (a bad line
// is skipped); the content compiler refuses a script with any fault, so the shipped scripts play
// exactly as written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace title {

// Calls visit(line start, line end, line number) for each line of the zero-terminated text, the
// first line being 1. A line ends at a zero, newline, carriage return or ';' (what follows a ';'
// on the same line is a comment); CR LF, LF and CR alone all end a line, and blank lines are
// visited too (empty).
template <class Visit>
void script_for_each_line(const char* text, Visit&& visit) {
  int32_t line = 1;
  const char* p = text;
  while (*p != '\0') {
    const char* start = p;
    if (*p != '\r') {
      while (*p != '\0' && *p != '\n' && *p != '\r' && *p != ';') ++p;
    }
    const char* end = p;
    while (*p != '\0' && *p != '\n' && *p != '\r') ++p;
    visit(start, end, line);
    while (*p == '\r' || *p == '\n') {
      if (*p == '\n' || p[1] != '\n') ++line;
      ++p;
    }
  }
}

struct ScriptFault {
  int32_t line;
  std::string message;
};

// Every fault of the script: lines the grammar refuses, unknown commands and keys, a repeated
// key, values that are not numbers or words of the language, counts outside 0..kScriptCountMax,
// a spawning command without a type. Empty when the script plays as written.
std::vector<ScriptFault> script_check_text(const char* text);

}  // namespace title
