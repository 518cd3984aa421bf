/*
 * Reads a string file through an XtloByteSource into two owned blocks, then answers lookups in
 * them by key and by id. strings_table_load pulls in the header, the directory and the one section
 * asked for, checking each block's offsets and terminators before moving on. A caller turns a key
 * into an id through the name index, then the id into a text through the section's index; both are
 * binary searches over 8-byte entries. The views and the section table point into the blocks, so
 * strings_table_init, which also starts a load, clears them together.
 */
#include "strings/strings_file.h"

#include <cstring>
#include <new>

#include "runtime/base/big_endian.h"

namespace title {

namespace {

// Two bytes because lookups return 16-bit texts: one zero unit is a complete empty text.
const uint8_t kEmptyText[2] = {0, 0};

// True when a zero byte ends the text at offset inside [0, size).
bool TerminatedByte(const uint8_t* base, uint32_t size, uint32_t offset) {
  // Keeps size - offset from wrapping for an offset past the block. An offset equal to size fails
  // too, since no room is left for a terminator.
  if (offset >= size) return false;
  return std::memchr(base + offset, 0, size - offset) != nullptr;
}

// True when a zero 16-bit unit ends the text at offset inside [0, size).
bool TerminatedUnits(const uint8_t* base, uint32_t size, uint32_t offset) {
  // The 64-bit counter keeps at + 2 from wrapping near 2^32. Steps are whole units, so two zero
  // bytes that straddle units end nothing: 41 00 00 42 has no terminator.
  for (uint64_t at = offset; at + 2 <= size; at += 2) {
    if (base[at] == 0 && base[at + 1] == 0) return true;
  }
  return false;
}

// Every entry of an index lies in its block and every offset it holds names a terminated text.
bool IndexTextsValid(const XtloIndexView& view, bool units) {
  for (int32_t i = 0; i < view.count; ++i) {
    // Both kinds of index share the entry layout {id, text offset}. The offset counts from the
    // start of the index table, not from the file or the block.
    const uint32_t offset = zev::load_be32(view.entries + static_cast<size_t>(i) * kXtloIndexEntrySize + 4);
    const bool ok = units ? TerminatedUnits(view.base, view.base_size, offset)
                          : TerminatedByte(view.base, view.base_size, offset);
    if (!ok) return false;
  }
  return true;
}

// Keeps the pointer rather than a copy, so why must outlive the table; the reasons passed in here
// are literals.
bool Fail(XtloStringTable& table, const char* why) {
  table.failure = why;
  return false;
}

// Reads one whole block; null when it is over the limit, memory runs out or the read fails.
std::unique_ptr<uint8_t[]> ReadBlock(XtloByteSource& source, uint32_t offset, uint32_t size,
                                     const char** why) {
  // Tested before the allocation, so a damaged size field cannot request gigabytes.
  if (size > kXtloBlockLimit) {
    *why = "block larger than 4 MiB";
    return nullptr;
  }
  // nothrow turns exhausted memory into a null result, which the load reports like a failed check.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!block) {
    *why = "no memory for a block";
    return nullptr;
  }
  if (!source.read_at(offset, block.get(), size)) {
    *why = "block outside the file";
    return nullptr;
  }
  return block;
}

// Compares unsigned bytes, so codes from 0x80 up sort after ASCII whatever the sign of char, and a
// prefix sorts first ("ab" before "abc"). The name index must be sorted in this same order for the
// search to find its keys.
int CompareKeys(const uint8_t* a, const uint8_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

}  // namespace

void strings_table_init(XtloStringTable& table) {
  table.directory.reset();
  table.directory_size = 0;
  table.section.reset();
  table.section_size = 0;
  table.section_table = nullptr;
  table.section_count = 0;
  table.name_index = {};
  table.id_index = {};
  table.failure = nullptr;
}

void strings_table_free(XtloStringTable& table) { strings_table_init(table); }
void strings_table_destroy(XtloStringTable& table) { strings_table_init(table); }

// The result has three outcomes that base and count tell apart: a null base means unusable and
// fails the load, a set base with count 0 is a valid empty index, and otherwise entries points at
// count whole entries.
XtloIndexView strings_table_index_view(const uint8_t* table_start, uint32_t table_size) {
  XtloIndexView view;
  if (table_size < 8) return view;
  const auto count = static_cast<int32_t>(zev::load_be32(table_start));
  const uint32_t entries = zev::load_be32(table_start + 4);
  view.base = table_start;
  view.base_size = table_size;
  if (count <= 0) return view;
  // Needs 64 bits: a count of 0x20000000 times 8 is 2^32, which would wrap to 0 in 32 bits and
  // pass the test.
  const uint64_t end = uint64_t{entries} + uint64_t(count) * kXtloIndexEntrySize;
  if (end > table_size) {
    view.base = nullptr;  // an index whose entries overrun its block is not usable
    view.base_size = 0;
    return view;
  }
  view.count = count;
  view.entries = table_start + entries;
  return view;
}

bool strings_table_load(XtloStringTable& table, XtloByteSource& source, const char* section) {
  strings_table_init(table);

  uint8_t header[kXtloHeaderSize];
  if (!source.read_at(0, header, kXtloHeaderSize)) return Fail(table, "file shorter than its header");
  if (zev::load_be32(header) != kXtloMagic) return Fail(table, "wrong magic");
  if (zev::load_be32(header + 4) != kXtloVersion) return Fail(table, "version other than 1");

  const char* why = nullptr;
  table.directory = ReadBlock(source, zev::load_be32(header + 8), zev::load_be32(header + 12), &why);
  if (!table.directory) return Fail(table, why);
  table.directory_size = zev::load_be32(header + 12);
  const uint8_t* dir = table.directory.get();
  const uint32_t dir_size = table.directory_size;
  if (dir_size < kXtloDirectorySize) return Fail(table, "directory shorter than its fields");

  const uint32_t table_offset = zev::load_be32(dir);
  const uint32_t count = zev::load_be32(dir + 4);
  const uint32_t index_offset = zev::load_be32(dir + 8);
  if (uint64_t{table_offset} + uint64_t{count} * kXtloSectionEntrySize > dir_size) {
    return Fail(table, "section table outside the directory");
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* name = dir + table_offset + size_t{i} * kXtloSectionEntrySize;
    // strings_table_find_section runs strcmp on these names, so the zero must lie inside the
    // 16-byte field; a name thus has at most 15 characters.
    if (std::memchr(name, 0, kXtloSectionNameSize) == nullptr) {
      return Fail(table, "section name without its terminator");
    }
  }
  table.section_table = dir + table_offset;
  table.section_count = count;

  if (index_offset > dir_size) return Fail(table, "name index outside the directory");
  // Passes only the bytes from the index to the directory's end, so the key offsets are checked
  // against what really follows the index.
  table.name_index = strings_table_index_view(dir + index_offset, dir_size - index_offset);
  if (table.name_index.base == nullptr) return Fail(table, "name index outside the directory");
  if (!IndexTextsValid(table.name_index, false)) return Fail(table, "key outside the directory");

  XtloSectionEntry entry{};
  // Works only after section_table and section_count are set above. The entry's offset and size
  // are still unchecked here; ReadBlock applies the limit and the source refuses a range it cannot
  // read.
  if (!strings_table_find_section(table, section, &entry)) return Fail(table, "no section of that name");
  table.section = ReadBlock(source, entry.offset, entry.size, &why);
  if (!table.section) return Fail(table, why);
  table.section_size = entry.size;

  table.id_index = strings_table_index_view(table.section.get(), table.section_size);
  if (table.id_index.base == nullptr) return Fail(table, "text table outside the section");
  if (!IndexTextsValid(table.id_index, true)) return Fail(table, "text outside the section");
  return true;
}

bool strings_table_find_section(const XtloStringTable& table, const char* name,
                                XtloSectionEntry* entry) {
  if (table.directory == nullptr || table.section_table == nullptr || table.section_count == 0) {
    return false;
  }
  for (uint32_t i = 0; i < table.section_count; ++i) {
    const uint8_t* at = table.section_table + size_t{i} * kXtloSectionEntrySize;
    const char* entry_name = reinterpret_cast<const char*>(at);
    if (std::strcmp(entry_name, name) == 0) {
      *entry = {entry_name, zev::load_be32(at + 16), zev::load_be32(at + 20)};
      return true;
    }
  }
  return false;
}

uint32_t strings_table_find_by_name(const XtloStringTable& table, const char* key) {
  const XtloIndexView& view = table.name_index;
  if (view.count <= 0) return 0;
  const auto* wanted = reinterpret_cast<const uint8_t*>(key);
  uint32_t low = 0;
  uint32_t high = static_cast<uint32_t>(view.count);
  // Searches the half-open range [low, high). With 5 entries and the match at entry 3, the probes
  // are 2, 4, 3.
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    const uint8_t* entry = view.entries + size_t{middle} * kXtloIndexEntrySize;
    const int order = CompareKeys(view.base + zev::load_be32(entry + 4), wanted);
    if (order < 0) {
      low = middle + 1;
    } else if (order == 0) {
      return zev::load_be32(entry);
    } else {
      high = middle;
    }
  }
  return 0;
}

const uint8_t* strings_table_find_by_id(const XtloStringTable& table, uint32_t id) {
  const XtloIndexView& view = table.id_index;
  if (view.count <= 0) return kEmptyText;
  uint32_t low = 0;
  uint32_t high = static_cast<uint32_t>(view.count);
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    const uint8_t* entry = view.entries + size_t{middle} * kXtloIndexEntrySize;
    const uint32_t entry_id = zev::load_be32(entry);
    if (entry_id < id) {
      low = middle + 1;
    } else if (entry_id == id) {
      return view.base + zev::load_be32(entry + 4);
    } else {
      high = middle;
    }
  }
  // An absent id and an id with an empty text look alike to the caller, who can read the first
  // unit in either case.
  return kEmptyText;
}

bool XtloMemorySource::read_at(uint32_t offset, void* buffer, uint32_t size) {
  // Compares size with the bytes left instead of adding offset and size, whose 32-bit sum could
  // wrap.
  if (offset > size_ || size > size_ - offset) return false;
  if (size > 0) std::memcpy(buffer, data_ + offset, size);
  return true;
}

}  // namespace title
