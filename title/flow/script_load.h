// Loading a wave script: the script of a key is found in the data module's script table, read
// line by line, and each command line becomes a command in `script_commands`, which holds the
// commands of the script loaded last, in line order. A bad line is reported (a warning naming the
// script and the line) and skipped; loading goes on. Main thread only.
#pragma once

#include <cstdint>

namespace title {

class ScriptCommand;

// A growable list of command pointers; it owns the commands.
struct ScriptCommandList {
  ScriptCommand** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern ScriptCommandList script_commands;

// Replaces script_commands by the commands of the script with that key (script_override's value
// in its place when that is not -1). A key without a script gives an empty list.
void script_load(uint32_t key);
// Reads the commands of a script text into script_commands after emptying it; `key` only names
// the script in reports. script_load's work once the text is found.
void script_load_text(uint32_t key, const char* text);
// Tokenises [start, end); when the line names a command, creates it, appends it and lets it
// read its arguments.
void script_parse_line(const char* start, const char* end);
// Appends to script_commands, growing it first when full; false (and nothing appended) when the
// storage cannot grow.
bool script_commands_append(ScriptCommand* command);
// Frees every command and the storage; the list is empty after.
void script_commands_clear();
// Frees each of the count pointers with delete.
void delete_pointer_array(ScriptCommand** items, int32_t count);

// The sink of the parser's reports: one warning naming the script being loaded and its line,
// then the message (a printf format with one text argument).
void script_parse_error(const char* format, const char* text);
// Reports made since the last clear (for tests and the content tools).
int32_t script_parse_error_count();
void script_parse_error_count_clear();

}  // namespace title
