// The language string file ("XTLO", version 1, big-endian): a directory of named sections and
// one name index mapping each built-in key to a string id, each section a table of texts by id
// in 16-bit units. The reader trusts nothing in it: every offset, count, key, text and section
// name is checked against its block at load, so lookups afterwards cannot leave a block.
//
// This file has no title dependencies: the string compiler links the same code for `--check`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/base/big_endian.h"

namespace title {

inline constexpr uint32_t kXtloMagic = 0x58544C4F;  // "XTLO"
inline constexpr uint32_t kXtloVersion = 1;
inline constexpr uint32_t kXtloHeaderSize = 16;
inline constexpr uint32_t kXtloBlockLimit = 0x400000;  // a larger directory or section is refused
inline constexpr uint32_t kXtloDirectorySize = 12;      // section table, count, name index
inline constexpr uint32_t kXtloSectionEntrySize = 24;
inline constexpr uint32_t kXtloSectionNameSize = 16;
inline constexpr uint32_t kXtloIndexEntrySize = 8;

// Where a load reads its bytes: the title's file wrapper, or memory in the tools and tests.
class XtloByteSource {
 public:
  virtual ~XtloByteSource() = default;
  // Reads exactly size bytes at offset (from the start of the file). False when the position
  // cannot be set or fewer bytes arrive.
  virtual bool read_at(uint32_t offset, void* buffer, uint32_t size) = 0;
};

// An index table at the start of a block, {count, entries offset}: the name index and a section.
struct XtloIndexView {
  int32_t count = 0;                // 0 or less: empty
  const uint8_t* entries = nullptr;
  const uint8_t* base = nullptr;    // key and text offsets count from here
  uint32_t base_size = 0;           // bytes from base to the end of its block
};

// A section-table entry as read from the directory.
struct XtloSectionEntry {
  const char* name;  // terminated inside its 16-byte field (checked at load)
  uint32_t offset;   // of the block, from the file start
  uint32_t size;
};

// One loaded section and the name index. Owns its two blocks; not copyable.
struct XtloStringTable {
  std::unique_ptr<uint8_t[]> directory;
  uint32_t directory_size = 0;
  std::unique_ptr<uint8_t[]> section;
  uint32_t section_size = 0;
  const uint8_t* section_table = nullptr;
  uint32_t section_count = 0;
  XtloIndexView name_index;
  XtloIndexView id_index;
  // Why the last load failed (a fixed text naming the check), or null after a success.
  const char* failure = nullptr;

  XtloStringTable() = default;
  XtloStringTable(const XtloStringTable&) = delete;
  XtloStringTable& operator=(const XtloStringTable&) = delete;
};

// Makes the table empty (frees its blocks).
void strings_table_init(XtloStringTable& table);
void strings_table_free(XtloStringTable& table);
void strings_table_destroy(XtloStringTable& table);

// Fills the table with the named section: header, directory, section, each checked. True when
// both blocks were read and every check passed; otherwise table.failure names the check, and
// the blocks read before the failure stay until the table is freed.
bool strings_table_load(XtloStringTable& table, XtloByteSource& source, const char* section);

// The first section-table entry whose name equals name; false when there is none.
bool strings_table_find_section(const XtloStringTable& table, const char* name,
                                XtloSectionEntry* entry);
// The string id of key in the name index; 0 when absent (or mapped to 0).
uint32_t strings_table_find_by_name(const XtloStringTable& table, const char* key);
// The text of id in the loaded section as big-endian 16-bit units ended by a zero unit; the
// reader's shared empty text when absent. Valid until the table is freed.
const uint8_t* strings_table_find_by_id(const XtloStringTable& table, uint32_t id);
// Unit i of such a text.
inline uint16_t xtlo_text_unit(const uint8_t* text, size_t i) {
  return zev::load_be16(text + 2 * i);
}

// The view of the index table at table_start, whose block ends table_size bytes later. Returns an
// empty view when the header or its entries do not fit in the block.
XtloIndexView strings_table_index_view(const uint8_t* table_start, uint32_t table_size);

// A source over bytes in memory (tools, tests, the fuzz target).
class XtloMemorySource final : public XtloByteSource {
 public:
  XtloMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool read_at(uint32_t offset, void* buffer, uint32_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace title
