// Fuzz target of the string-file reader: any bytes are loaded for every section name the title
// asks for, and every key and id the load let through is looked up and its text walked to its
// end, so an offset the checks missed shows up under ASan.
#include <cstddef>
#include <cstdint>

#include "runtime/base/big_endian.h"
#include "strings/strings_file.h"

namespace {

volatile uint32_t g_sink;

const char* const kSections[] = {"default", "german", "french", "spanish", "italian", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  title::XtloMemorySource source(data, size);
  for (const char* section : kSections) {
    title::XtloStringTable table;
    if (!title::strings_table_load(table, source, section)) continue;
    const title::XtloIndexView& keys = table.name_index;
    for (int32_t i = 0; i < keys.count; ++i) {
      const uint8_t* entry = keys.entries + static_cast<size_t>(i) * title::kXtloIndexEntrySize;
      const char* key = reinterpret_cast<const char*>(keys.base + zev::load_be32(entry + 4));
      const uint32_t id = title::strings_table_find_by_name(table, key);
      const uint8_t* text = title::strings_table_find_by_id(table, id);
      uint32_t sum = 0;
      for (size_t u = 0; title::xtlo_text_unit(text, u) != 0; ++u) sum += title::xtlo_text_unit(text, u);
      g_sink = sum;
    }
  }
  return 0;
}
