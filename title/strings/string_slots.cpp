/*
 * Keeps a fixed table of narrow-character texts indexed by id and fills it for the console's
 * language. A load first writes the built-in keys into their slots, then overwrites those for
 * which the string file's section has a non-empty text, so a failed load still leaves the keys to
 * show. Choosing the language ends in a reload, and the reload command repeats it with the
 * language last chosen. Reads mark their slot as used, and the report lists the built-in keys
 * whose slot is unmarked. The initializers must run before the first load, since constructing the
 * slots empties them.
 */
#include "strings/string_slots.h"

#include <cstdio>

#include "runtime/kernel/files.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/system_settings.h"
#include "runtime/kernel/system_ui.h"
#include "runtime/kernel/threads.h"
#include "foundation/diag.h"
#include "foundation/global_families.h"
#include "foundation/game_files.h"
#include "strings/fixed_texts.h"
#include "strings/string_keys.h"
#include "strings/strings_file.h"

namespace title {

namespace k = zev::kernel;

NamedVarRefInt language_var;
CommandEntry strings_cmd_reload;
CommandEntry strings_cmd_report_unused;
StringSlotTable string_slots;

namespace {

constexpr size_t kPathSize = 260;
// Global construction indexes of the string table's globals.
constexpr int32_t kLanguageVarIndex = 338;
constexpr int32_t kReloadCommandIndex = 339;
constexpr int32_t kReportCommandIndex = 340;
constexpr int32_t kSlotsIndex = 341;

const char kEmptyText[1] = "";
// The language code the next reload uses; 0 makes the reload stop after the built-in keys.
uint32_t language_word = 1;
int32_t language_storage = 0;  // the variable's storage word; nothing reads it

void DefaultMissingFile(const char* path) { k::XShowDirtyDiscErrorUI(0, path); }
StringsMissingFileRoutine missing_file = DefaultMissingFile;

// Reads the string file through the console's file calls.
class FileSource final : public XtloByteSource {
 public:
  explicit FileSource(k::Handle handle) : handle_(handle) {}
  bool read_at(uint32_t offset, void* buffer, uint32_t size) override {
    int32_t high = 0;
    // The invalid value can also be the low half of a valid position, so the seek has failed only
    // if the last error says so too.
    if (k::SetFilePointer(handle_, static_cast<int32_t>(offset), &high, k::kFileBegin) ==
            k::kInvalidSetFilePointer &&
        k::GetLastError() != k::kErrorSuccess) {
      return false;
    }
    return file_read_exact(&handle_, buffer, size);
  }

 private:
  // Borrowed: LoadFile opens the handle and closes it once the table is loaded.
  k::Handle handle_;
};

// Section index of the string file for a language code.
int SectionOf(uint32_t language) {
  switch (language) {
    case k::kLanguageGerman: return 1;
    case k::kLanguageFrench: return 2;
    case k::kLanguageSpanish: return 3;
    case k::kLanguageItalian: return 4;
    // English and any unlisted code share section 0.
    default: return 0;
  }
}

// The cast turns a negative id into a huge one, so a single comparison checks both ends: -1
// becomes 4294967295.
bool InRange(int32_t id) { return static_cast<uint32_t>(id) < static_cast<uint32_t>(kStringSlotCount); }

// Only a file that cannot be opened reaches the missing-file routine; one that opens but does not
// load is just logged. Both return false.
bool LoadFile(XtloStringTable& table, const char* path, const char* section) {
  k::Handle handle = k::kInvalidHandleValue;
  if (!file_open(&handle, path, false, false)) {
    TITLE_LOG_ERROR(title_log_category(), "string file '%s' cannot be opened", path);
    missing_file(path);
    return false;
  }
  FileSource source(handle);
  const bool ok = strings_table_load(table, source, section);
  k::CloseHandle(handle);
  if (!ok) {
    TITLE_LOG_WARN(title_log_category(),
                   "string file '%s', section '%s': %s; the built-in texts stay", path, section,
                   table.failure);
  }
  return ok;
}

void CopyNarrowed(const uint8_t* text, char* slot) {
  int32_t n = 0;
  // Stops one short of the slot size to leave room for the terminator; a longer text is cut there.
  for (; n < kStringSlotSize - 1; ++n) {
    const uint16_t unit = xtlo_text_unit(text, static_cast<size_t>(n));
    if (unit == 0) break;
    slot[n] = static_cast<char>(strings_narrow_unit(unit));
  }
  slot[n] = '\0';
}

void language_var_construct() {
  global_var_ref_int(language_var, "language_var", &language_storage, 1);
}
void reload_command_construct() {
  global_command_entry(strings_cmd_reload, "strings_cmd_reload", strings_reload_command, 0);
}
void report_command_construct() {
  global_command_entry(strings_cmd_report_unused, "strings_cmd_report_unused",
                       strings_report_unfetched, 0);
}
void slots_construct() {
  for (StringSlot& slot : string_slots.slots) {
    slot.used = 0;
    slot.text[0] = '\0';
  }
  globals_atexit(empty_exit_routine, &string_slots);
}

constexpr GlobalInitializer kInitializers[] = {
    {kLanguageVarIndex, language_var_construct},
    {kReloadCommandIndex, reload_command_construct},
    {kReportCommandIndex, report_command_construct},
    {kSlotsIndex, slots_construct},
};

}  // namespace

// An id out of range gives an empty string, never null. Otherwise the pointer leads into the slot
// itself, so a later reload changes the text behind it.
const char* strings_get(uint32_t id) {
  if (id >= static_cast<uint32_t>(kStringSlotCount)) return kEmptyText;
  StringSlot& slot = string_slots.slots[id];
  slot.used = 1;
  return slot.text;
}

uint32_t strings_current_language() { return language_word; }

const char* strings_section_name(uint32_t language) {
  return kStringSectionNames[SectionOf(language)];
}

uint32_t strings_language_for_console(uint32_t console) {
  return console >= k::kLanguageGerman && console <= k::kLanguageItalian ? console
                                                                         : k::kLanguageEnglish;
}

void strings_choose_language_and_load() {
  const uint32_t language = strings_language_for_console(k::XGetLanguage());
  // Set before the reload, which picks its section from this word.
  language_word = language;
  // As the registry's integer setter: only a real change marks the variable and the registry.
  if (language_var.value != static_cast<int32_t>(language)) {
    language_var.value = static_cast<int32_t>(language);
    language_var.flags |= kNamedVarChanged;
    named_var_values_changed = 1;
  }
  strings_reload();
}

void strings_reload() {
  for (const StringKeyPair& pair : kBuiltinStringKeys) {
    // An id of 0 ends the list, so slot 0 gets no text from a reload.
    if (pair.id == 0) break;
    if (!InRange(pair.id)) continue;
    std::snprintf(string_slots.slots[pair.id].text, kStringSlotSize, "%s", pair.key);
  }
  if (language_word == 0) return;

  char path[kPathSize];
  std::snprintf(path, sizeof path, STRINGS_PATH_PATTERN, STRINGS_FILE_TAG);
  const char* section = strings_section_name(language_word);
  XtloStringTable table;
  if (LoadFile(table, path, section)) {
    for (const StringKeyPair& pair : kBuiltinStringKeys) {
      if (pair.id == 0) break;
      if (!InRange(pair.id)) continue;
      // This id is the file's own, found through the key; pair.id is the slot's index, and the two
      // must not be mixed.
      const uint32_t id = strings_table_find_by_name(table, pair.key);
      if (id == 0) continue;
      const uint8_t* text = strings_table_find_by_id(table, id);
      // An empty text in the file leaves the key written above in the slot.
      if (xtlo_text_unit(text, 0) == 0) continue;
      CopyNarrowed(text, string_slots.slots[pair.id].text);
    }
  }
  strings_table_destroy(table);
}

void strings_frame_update() {}
void strings_render_hook() {}

void strings_reload_command(int32_t) { strings_reload(); }

// Reloading does not clear the used marks, so the report covers all reads since the slots were
// constructed or reset.
void strings_report_unfetched(int32_t) {
  diag_printf("%s", STRINGS_REPORT_HEADING);
  int32_t count = 0;
  for (const StringKeyPair& pair : kBuiltinStringKeys) {
    if (pair.id == 0) break;
    if (!InRange(pair.id) || string_slots.slots[pair.id].used != 0) continue;
    diag_printf(STRINGS_REPORT_LINE, pair.key);
    ++count;
  }
  diag_printf(STRINGS_REPORT_COUNT, count);
}

void strings_set_missing_file_routine(StringsMissingFileRoutine routine) {
  // Null brings back the default routine, so LoadFile can call the pointer unchecked.
  missing_file = routine != nullptr ? routine : DefaultMissingFile;
}

InitializerBlock string_table_initializers() { return kInitializers; }

// Leaves the slots empty until the next reload, and does not touch language_var.
void strings_reset_for_test(uint32_t language) {
  for (StringSlot& slot : string_slots.slots) {
    slot.used = 0;
    slot.text[0] = '\0';
  }
  language_word = language;
}

}  // namespace title
