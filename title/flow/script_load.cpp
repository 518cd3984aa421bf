/*
 * Finds a script's text, splits it into lines and builds the owned list of commands from them.
 * Each line is tokenised, turned into a command, appended and only then parsed. The key and line
 * being read are kept in file-level variables, so a report raised deep inside a command's parse
 * can still name its place.
 */
#include "flow/script_load.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "flow/flow_globals.h"
#include "objects/game_log.h"
#include "flow/script_commands.h"
#include "wave_script/script_text.h"
#include "runtime/kernel/log.h"

namespace title {

ScriptCommandList script_commands;

namespace {

// Where the parser is, for its reports.
uint32_t loading_key = 0;
int32_t loading_line = 0;
// Counts reports across loads; starting a new script does not reset it.
int32_t parse_errors = 0;

constexpr int32_t kGrowthStep = 32;
// Growth is by 32 up to 64 places, then by half: 32, 64, 96, 144, 216, 324.
constexpr int32_t kHalfGrowthFrom = 64;

}  // namespace

void script_load(uint32_t key) {
  if (script_override.value != -1) key = static_cast<uint32_t>(script_override.value);
  // Emptied before the lookup, so the early return below leaves no commands of the previous script
  // behind.
  script_commands_clear();
  ResourceHandle handle;
  module_find_export_by_record(&handle, key);
  const TextEntry* entry = handle.resolve_as<TextEntry>();
  if (entry == nullptr || entry->text == nullptr) return;
  script_load_text(key, entry->text);
}

void script_load_text(uint32_t key, const char* text) {
  script_commands_clear();
  loading_key = key;
  script_for_each_line(text, [](const char* start, const char* end, int32_t line) {
    loading_line = line;
    script_parse_line(start, end);
  });
  loading_line = 0;
}

void script_parse_line(const char* start, const char* end) {
  ScriptArgs args;
  if (script_tokenise(args, start, end) == 0) {
    // The line is a range inside the larger text, so it is copied to get the terminator that %s
    // needs.
    const std::string line(start, end);
    script_parse_error("bad line '%s'", line.c_str());
    return;
  }
  if (args.word[0] == '\0') return;
  ScriptCommand* command = script_create_command(args.word);
  if (command == nullptr) {
    script_parse_error("unknown command '%s'", args.word);
    return;
  }
  // Appending comes before parsing: once the list owns the command, a report from parse does not
  // drop it. On failure nobody else holds it, so it is deleted here.
  if (!script_commands_append(command)) {
    delete command;
    script_parse_error("unknown command '%s' (no room for it)", args.word);
    return;
  }
  command->parse(args);
}

bool script_commands_append(ScriptCommand* command) {
  ScriptCommandList& list = script_commands;
  if (list.count == list.capacity) {
    const int32_t step = list.capacity >= kHalfGrowthFrom ? list.capacity / 2 : kGrowthStep;
    int32_t capacity = list.capacity + step;
    if (capacity < list.count + 1) capacity = list.count + 1;
    // Rounds up to a multiple of four, so 486 becomes 488.
    capacity = (capacity + 3) & ~3;
    ScriptCommand** items = new (std::nothrow) ScriptCommand*[static_cast<size_t>(capacity)];
    if (items == nullptr) return false;
    // Only pointers move; the commands stay at their addresses, and the old array is freed without
    // deleting them.
    for (int32_t i = 0; i < list.count; ++i) items[i] = list.items[i];
    delete[] list.items;
    list.items = items;
    list.capacity = capacity;
  }
  list.items[list.count++] = command;
  return true;
}

void script_commands_clear() {
  ScriptCommandList& list = script_commands;
  // The commands go first, while the array that points to them still exists. Resetting the list
  // afterwards makes a second clear harmless.
  delete_pointer_array(list.items, list.count);
  delete[] list.items;
  list = {};
}

void delete_pointer_array(ScriptCommand** items, int32_t count) {
  for (int32_t i = 0; i < count; ++i) delete items[i];
}

void script_parse_error(const char* format, const char* text) {
  // Counted before the log level is checked, so the total is right even with warnings switched
  // off.
  ++parse_errors;
  if (!zev::kernel::LogEnabled(game_log_category(), zev::kernel::LogLevel::kWarn)) return;
  char message[640];
  // A message longer than the buffer is cut off, not overrun.
  std::snprintf(message, sizeof message, format, text);
  TITLE_LOG_WARN(game_log_category(), "wave script %u, line %d: %s", loading_key, loading_line,
                 message);
}

int32_t script_parse_error_count() { return parse_errors; }
void script_parse_error_count_clear() { parse_errors = 0; }

}  // namespace title
