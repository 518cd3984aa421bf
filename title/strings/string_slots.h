// The localised string slots: 177 texts by id, filled at start-up from the built-in key table
// and then from the language's section of the string file. Every text the title shows comes
// from here. Ids are named by StringId (string_ids.h, written by the string compiler).
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "strings/string_ids.h"

namespace title {

inline constexpr int32_t kStringSlotCount = 177;  // ids 0..176
inline constexpr int32_t kStringSlotSize = 512;   // 511 characters and the terminator

struct StringSlot {
  char text[kStringSlotSize];
  uint8_t used;  // set by the first strings_get; never cleared
};

struct StringSlotTable {
  StringSlot slots[kStringSlotCount];
};

// The string table's globals, built by string_table_initializers: the registered mirror of the
// language, the reload and never-fetched report commands, and the slots.
extern NamedVarRefInt language_var;
extern CommandEntry strings_cmd_reload;
extern CommandEntry strings_cmd_report_unused;
extern StringSlotTable string_slots;

// The text of slot id (0..176; an unsigned compare, so negative ids are out of range) and marks
// the slot used. Any other id gives one shared empty text and changes nothing. The pointer stays
// valid for the run; a reload rewrites the text in place.
const char* strings_get(uint32_t id);

// The chosen language: 1, 3, 4, 5 or 6 after start-up (English, German, French, Spanish,
// Italian). Picks the digit-group separator and the help pages' spacing.
uint32_t strings_current_language();

// Start-up: asks the console for its language (3..6 stand, anything else is English), mirrors
// it in `language_var`, then reloads. A string file that cannot be opened shows the system's
// disc message naming it and ends the run (status 1).
void strings_choose_language_and_load();

// Refills every slot the key table names: the built-in text, then the file's translation where
// it has one. A file that fails a check logs one warning naming the file and the check, and the
// built-in texts stay. Used flags are kept.
void strings_reload();

// Per-frame and drawing hooks of the string module: nothing to do.
void strings_frame_update();
void strings_render_hook();

// Routines of the two registered commands.
void strings_reload_command(int32_t argument);
void strings_report_unfetched(int32_t argument);

// The console language code that the title uses for console code `console` (3..6 stand, every
// other code is English).
uint32_t strings_language_for_console(uint32_t console);
// The string file's section of a language code (English for any code but 3..6).
const char* strings_section_name(uint32_t language);

// One 16-bit unit of a file text as the 8-bit code the slot stores: below 256 itself; the
// oe ligatures to their Windows-1252 codes, typographic quotes, dashes and the ellipsis to
// their ASCII look-alikes; anything else '?'. Never 0 for a non-zero unit.
uint8_t strings_narrow_unit(uint16_t unit);

// What happens when the string file cannot be opened: by default the system's disc message
// naming the file, which ends the run. Tests install a routine that returns; the load then
// fails and the built-in texts stay.
using StringsMissingFileRoutine = void (*)(const char* path);
void strings_set_missing_file_routine(StringsMissingFileRoutine routine);

// The string table's globals: `language_var`, the two commands and the slots.
InitializerBlock string_table_initializers();

// Tests: empties every slot and used flag and sets the language word (0: a reload skips the
// file).
void strings_reset_for_test(uint32_t language);

}  // namespace title
