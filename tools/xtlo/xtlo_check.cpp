/*
 * Tests a string file by loading it with the title's reader and turns the outcome into printable
 * lines. A first load yields the section names, then each named section is loaded afresh into its
 * own table and counted, and last the expected names are looked up among those found. A section
 * that is refused or missing clears ok, but the remaining ones are still listed.
 */
#include "tools/xtlo/xtlo_check.h"

#include <cstring>

#include "runtime/base/big_endian.h"
#include "strings/strings_file.h"
#include "tools/xtlo/xtlo_source.h"

namespace xtlo {

CheckResult CheckStringFile(const std::vector<uint8_t>& file) {
  CheckResult result;
  title::XtloMemorySource source(file.data(), file.size());
  title::XtloStringTable table;
  // The first load reads the directory; the section names come from it.
  if (!title::strings_table_load(table, source, kSectionNames[0]) && table.section_count == 0) {
    // A failed load that still found sections does not end here, since the loop below reports each
    // section's own failure.
    result.lines.push_back(std::string("refused: ") + table.failure);
    return result;
  }
  std::vector<std::string> names;
  for (uint32_t i = 0; i < table.section_count; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(table.section_table + i * title::kXtloSectionEntrySize));
  }
  result.lines.push_back("keys: " + std::to_string(std::max(table.name_index.count, 0)));
  result.ok = true;
  for (const std::string& name : names) {
    title::XtloStringTable section;
    if (!title::strings_table_load(section, source, name.c_str())) {
      result.ok = false;
      result.lines.push_back("section " + name + ": refused: " + section.failure);
      continue;
    }
    // Texts whose id some key names: what the title can fetch from this section.
    int reachable = 0;
    for (int32_t i = 0; i < section.name_index.count; ++i) {
      const uint8_t* entry = section.name_index.entries + size_t(i) * title::kXtloIndexEntrySize;
      const uint8_t* text = title::strings_table_find_by_id(section, zev::load_be32(entry));
      // Counts index entries, so a text that two entries name counts twice; one that starts with a
      // zero unit does not count.
      if (title::xtlo_text_unit(text, 0) != 0) ++reachable;
    }
    result.lines.push_back("section " + name + ": " + std::to_string(std::max(section.id_index.count, 0)) +
                           " texts, " + std::to_string(reachable) + " reachable by key");
  }
  for (const char* wanted : kSectionNames) {
    bool found = false;
    for (const std::string& name : names) found = found || name == wanted;
    if (!found) {
      result.ok = false;
      result.lines.push_back(std::string("section ") + wanted + ": missing");
    }
  }
  return result;
}

}  // namespace xtlo
