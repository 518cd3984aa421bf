// The data-module image format ("FLSK", big-endian): header, tables, validation and the
// descrambler of format 2 images. Shared by the loader and the content compiler.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/base/big_endian.h"

namespace title {

// {start, cursor, end} of an image held in memory.
struct ImageReader {
  const std::uint8_t* start;
  const std::uint8_t* cursor;
  const std::uint8_t* end;
};

inline constexpr std::uint32_t kImageHeaderSize = 72;
inline constexpr char kImageMagic[4] = {'F', 'L', 'S', 'K'};
inline constexpr std::uint32_t kImageFormatPlain = 1;
inline constexpr std::uint32_t kImageFormatScrambled = 2;
inline constexpr std::uint16_t kNoIndex = 0xFFFF;  // enumerator type index; reference-only symbol

// The eight (offset, number) pairs of the header, in header order (offset at 8 + 8 * table).
enum ImageTable : std::uint32_t {
  kTableTypes, kTableBases, kTableFields, kTableNames, kTableSymbols, kTableObjects, kTableBlocks,
  kTableData, kTableCount
};
inline constexpr std::uint32_t kTableElementSize[kTableCount] = {12, 4, 8, 1, 8, 16, 6, 1};
// Largest numbers: byte sizes stay within 2^30.
inline constexpr std::uint32_t kTableMaxCount[kTableCount] = {
    0x5555555, 0x10000000, 0x8000000, 0x40000000, 0x8000000, 0x4000000, 0xAAAAAAA, 0x40000000};
const char* image_table_name(ImageTable table);

// The image's words are big-endian.
using zev::load_be16;
using zev::load_be32;
using zev::load_be64;

// Decoded entries of the tables (the validated image's view).
struct ImageType {
  std::uint16_t name, field_count, base_count, kind, primitive_code, size;
};
struct ImageBase {
  std::uint16_t type, offset;
};
struct ImageField {
  std::uint16_t name, type, offset;
  std::uint8_t code, array;
};
struct ImageSymbol {
  std::uint32_t key;
  std::uint16_t type, object;
};
struct ImageObject {
  std::uint32_t symbol, block_count, layout_size, string_size;
};
struct ImageBlock {
  std::uint16_t type, count, kind;
};
ImageType image_type_at(const std::uint8_t* table, std::uint32_t i);
ImageBase image_base_at(const std::uint8_t* table, std::uint32_t i);
ImageField image_field_at(const std::uint8_t* table, std::uint32_t i);
ImageSymbol image_symbol_at(const std::uint8_t* table, std::uint32_t i);
ImageObject image_object_at(const std::uint8_t* table, std::uint32_t i);
ImageBlock image_block_at(const std::uint8_t* table, std::uint32_t i);

// Header pair of a table.
std::uint32_t image_table_offset(const ImageReader& reader, ImageTable table);
std::uint32_t image_table_count(const ImageReader& reader, ImageTable table);
// The table's address when its (offset, number) pair obeys the format's rule, else null.
const std::uint8_t* image_array_at(const ImageReader& reader, std::uint32_t offset,
                                   std::uint32_t number, std::uint32_t element_size);
// The table's address by header pair (the image must have passed validation, or the rule).
const std::uint8_t* image_table(const ImageReader& reader, ImageTable table);

// Size of one element in the image: a kind 0 block of the type, else 4.
std::uint32_t image_element_size(const ImageType& type, std::uint32_t block_kind);

// Runs every check; true when all pass. Changes nothing. On failure `fault`, when given, names
// the failed check, the table and the index ("symbol 7: key not above previous").
bool modloader_validate_image(const ImageReader& reader, std::string* fault = nullptr);

// Descrambles length - 1 bytes and ends the result with 0; nothing for length <= 0.
void modloader_descramble(std::uint8_t* destination, const std::uint8_t* source, std::int64_t length);
// The compiler's inverse: scrambles length - 1 bytes and stores 0 as the last byte (which the
// descrambler never reads), so the raw area also ends in 0.
void modloader_scramble(std::uint8_t* destination, const std::uint8_t* source, std::int64_t length);

}  // namespace title
