// Validation of data-module images and the descrambler. Every check reads only bytes that the
// checks before it have proved to lie inside the image.
#include "foundation/datamodule/data_image_format.h"

#include <cstring>

#include <fmt/format.h>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_types.h"

namespace title {

namespace {

// Adding 3 and clearing the low two bits gives the next multiple of 4: 5 becomes 8, and 8 stays 8.
std::uint64_t RoundUp4(std::uint64_t v) { return (v + 3) & ~std::uint64_t{3}; }

// Size of a primitive in the image by its code: 8 for the 64-bit codes, else 4.
std::uint32_t PrimitiveImageSize(std::uint32_t code) {
  return (code == kPrimInt64 || code == kPrimUInt64 || code == kPrimDouble) ? 8 : 4;
}

// Collects the first fault and stops the walk.
class Validator {
 public:
  // Keeps a reference to the reader, which must outlive the validator. The fault string may be
  // null when the caller only wants the verdict.
  Validator(const ImageReader& r, std::string* fault) : r_(r), fault_(fault) {}
  bool Run();

 private:
  // Always returns false, so a check can record its message and leave in one statement.
  bool Fail(std::string text) {
    if (fault_ != nullptr) *fault_ = std::move(text);
    return false;
  }
  bool Header();
  bool Tables();
  bool Types();
  bool Layouts();
  bool Symbols();
  bool Objects();

  const ImageReader& r_;
  std::string* fault_;
  std::uint32_t format_ = 0;
  // Start and element count of each table, filled by Tables() and relied on by the later stages
  // without another bounds check.
  const std::uint8_t* table_[kTableCount] = {};
  std::uint32_t count_[kTableCount] = {};
};

bool Validator::Run() {
  // The order matters, and && stops at the first failing stage. Types() needs the table starts
  // from Tables(), Layouts() relies on the kinds and sizes Types() accepted, and Objects() reads
  // symbols that Symbols() has checked.
  return Header() && Tables() && Types() && Layouts() && Symbols() && Objects();
}

// 1. Size, magic and format word.
bool Validator::Header() {
  // A null start or a reversed range counts as 0 bytes and so fails the size test below, before
  // anything is read.
  const std::size_t size =
      (r_.start == nullptr || r_.end < r_.start) ? 0 : static_cast<std::size_t>(r_.end - r_.start);
  if (size < kImageHeaderSize) {
    return Fail(fmt::format("header: {} bytes, shorter than the {}-byte header", size, kImageHeaderSize));
  }
  if (std::memcmp(r_.start, kImageMagic, 4) != 0) return Fail("header: magic is not \"FLSK\"");
  format_ = load_be32(r_.start + 4);
  if (format_ != kImageFormatPlain && format_ != kImageFormatScrambled) {
    return Fail(fmt::format("header: format word {} is neither 1 nor 2", format_));
  }
  return true;
}

// 2. The eight (offset, number) pairs.
bool Validator::Tables() {
  for (std::uint32_t t = 0; t < kTableCount; ++t) {
    const auto table = static_cast<ImageTable>(t);
    const std::uint32_t offset = image_table_offset(r_, table);
    const std::uint32_t number = image_table_count(r_, table);
    // Null covers every way a table can be wrong: a misaligned offset, too large a size, or an end
    // outside the image.
    table_[t] = image_array_at(r_, offset, number, kTableElementSize[t]);
    if (table_[t] == nullptr) {
      return Fail(fmt::format("{} table: offset {} and number {} break the table rule",
                              image_table_name(table), offset, number));
    }
    count_[t] = number;
  }
  // The names blob ends in 0, so every name offset below its size has a terminator in it.
  if (count_[kTableNames] > 0 && table_[kTableNames][count_[kTableNames] - 1] != 0) {
    return Fail("names blob: last name is not terminated");
  }
  return true;
}

// 3. Each type on its own.
bool Validator::Types() {
  for (std::uint32_t i = 0; i < count_[kTableTypes]; ++i) {
    const ImageType t = image_type_at(table_[kTableTypes], i);
    // An offset below the blob's size is enough, since Tables() has made sure that a 0 follows it.
    // The blob's last byte is 0 in scrambled images too, because the scrambler writes it
    // unscrambled.
    if (t.name >= count_[kTableNames]) return Fail(fmt::format("type {}: name offset out of the names blob", i));
    if (t.kind > kClassRecord) return Fail(fmt::format("type {}: kind {} above 3", i, t.kind));
    if (t.kind == kClassPrimitive) {
      // The code is checked before the size test below, which would otherwise take an unknown code
      // for a 4-byte value.
      if (t.primitive_code < 1 || t.primitive_code > 13) {
        return Fail(fmt::format("type {}: primitive code {} out of 1..13", i, t.primitive_code));
      }
      // With both counts at 0, a primitive takes no entries in Layouts() and leaves its two
      // running indexes alone.
      if (t.field_count != 0 || t.base_count != 0) return Fail(fmt::format("type {}: primitive with fields or bases", i));
      // The linker reads values by code, so the size must be the code's.
      if (t.size != PrimitiveImageSize(t.primitive_code)) {
        return Fail(fmt::format("type {}: primitive size {} does not fit code {}", i, t.size, t.primitive_code));
      }
    } else {
      if (t.primitive_code != 0) return Fail(fmt::format("type {}: primitive code on a non-primitive", i));
      if (t.kind != kClassRecord && t.base_count != 0) {
        return Fail(fmt::format("type {}: enumeration or flag set with bases", i));
      }
      if (t.kind != kClassRecord && t.size != 4) {
        return Fail(fmt::format("type {}: enumeration or flag set of size {}, not 4", i, t.size));
      }
    }
  }
  return true;
}

// 4 and 5. Bases and fields of every type, consecutive in type order.
bool Validator::Layouts() {
  // Types store only how many bases and fields they have; their positions follow from these
  // running indexes. If type 0 has 2 fields and type 1 has 3, they own fields 0 to 1 and 2 to 4,
  // and the field table must hold exactly 5. The indexes are 64-bit, so they cannot wrap before
  // the range tests.
  std::uint64_t base_index = 0, field_index = 0;
  for (std::uint32_t i = 0; i < count_[kTableTypes]; ++i) {
    const ImageType t = image_type_at(table_[kTableTypes], i);
    for (std::uint32_t b = 0; b < t.base_count; ++b, ++base_index) {
      // Tested before the read, which also makes the narrowing to 32 bits below lossless.
      if (base_index >= count_[kTableBases]) return Fail(fmt::format("type {}: bases run past the base table", i));
      const ImageBase base = image_base_at(table_[kTableBases], static_cast<std::uint32_t>(base_index));
      if (base.type >= count_[kTableTypes]) return Fail(fmt::format("base {}: type index out of range", base_index));
      const ImageType bt = image_type_at(table_[kTableTypes], base.type);
      if (bt.kind != kClassRecord) return Fail(fmt::format("base {}: base type is not a record", base_index));
      // Widened to 32 bits, so the sum of two 16-bit values cannot wrap and pass by mistake.
      if (std::uint32_t{base.offset} + bt.size > t.size) {
        return Fail(fmt::format("base {}: base lies past the end of type {}", base_index, i));
      }
    }
    for (std::uint32_t f = 0; f < t.field_count; ++f, ++field_index) {
      if (field_index >= count_[kTableFields]) return Fail(fmt::format("type {}: fields run past the field table", i));
      const ImageField fld = image_field_at(table_[kTableFields], static_cast<std::uint32_t>(field_index));
      if (fld.name >= count_[kTableNames]) return Fail(fmt::format("field {}: name offset out of the names blob", field_index));
      if (fld.code > kMemberEnumerator) return Fail(fmt::format("field {}: field code {} above 6", field_index, fld.code));
      // Enumerators have no storage, so each of their layout members must hold its one neutral
      // value. The continue still advances field_index through the loop header.
      if (t.kind == kClassEnum || t.kind == kClassFlags) {
        if (fld.type != kNoIndex || fld.offset != 0 || fld.code != kMemberEnumerator || fld.array != 0) {
          return Fail(fmt::format("field {}: enumerator with a type, offset, code or array flag", field_index));
        }
        continue;
      }
      if (fld.type >= count_[kTableTypes]) return Fail(fmt::format("field {}: type index out of range", field_index));
      if (fld.offset > t.size) return Fail(fmt::format("field {}: offset past the end of type {}", field_index, i));
      if (fld.code == kMemberEnumerator) return Fail(fmt::format("field {}: enumerator in a record", field_index));
      const ImageType ft = image_type_at(table_[kTableTypes], fld.type);
      std::uint32_t size = ft.size;
      // What counts is the space the field takes inside the record, not the size of what it refers
      // to: 8 bytes for an array, 4 for a pointer or handle, otherwise the type's own size. The
      // array flag is tested first, so an array of pointers also takes 8.
      if (fld.array != 0) {
        size = 8;
      } else if (fld.code == kMemberPointer || fld.code == kMemberHandle) {
        size = 4;
      }
      // In a type of 12 bytes, a pointer at offset 8 ends at 12 and passes, while an array there
      // would end at 16 and fails.
      if (std::uint32_t{fld.offset} + size > t.size) {
        return Fail(fmt::format("field {}: field lies past the end of type {}", field_index, i));
      }
      // Codes up to kMemberFlags equal the kind they require; the remaining codes allowed here all
      // need a record type.
      const std::uint32_t wanted = fld.code <= kMemberFlags ? std::uint32_t{fld.code} : std::uint32_t{kClassRecord};
      if (ft.kind != wanted) {
        return Fail(fmt::format("field {}: field code {} does not fit a type of kind {}", field_index, fld.code, ft.kind));
      }
    }
  }
  // Together with the overrun tests above, this makes each table exactly as long as the types'
  // counts add up to.
  if (base_index != count_[kTableBases]) return Fail("base table: entries left over after the last type");
  if (field_index != count_[kTableFields]) return Fail("field table: entries left over after the last type");
  return true;
}

// 6. Symbols: strictly ascending keys above 0.
bool Validator::Symbols() {
  // Starting from 0 lets one comparison reject a first key of 0, a duplicate and a descending key.
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < count_[kTableSymbols]; ++i) {
    const ImageSymbol s = image_symbol_at(table_[kTableSymbols], i);
    if (s.key <= previous) {
      return Fail(i == 0 ? fmt::format("symbol {}: key 0", i)
                         : fmt::format("symbol {}: key not above previous", i));
    }
    previous = s.key;
    if (s.type >= count_[kTableTypes]) return Fail(fmt::format("symbol {}: type index out of range", i));
    // kNoIndex marks a symbol without an object in this image. Whether a named object points back
    // is checked in Objects().
    if (s.object != kNoIndex && s.object >= count_[kTableObjects]) {
      return Fail(fmt::format("symbol {}: object index out of range", i));
    }
  }
  return true;
}

// 7 and 8. Objects, their blocks and their parts of the data blob.
bool Validator::Objects() {
  // Blocks and data are packed in object order, so both positions run on from one object to the
  // next.
  std::uint64_t block_index = 0, data_pos = 0;
  for (std::uint32_t i = 0; i < count_[kTableObjects]; ++i) {
    const ImageObject o = image_object_at(table_[kTableObjects], i);
    if (o.symbol >= count_[kTableSymbols]) return Fail(fmt::format("object {}: symbol index out of range", i));
    if (o.block_count == 0) return Fail(fmt::format("object {}: no blocks", i));
    // The object and its symbol name each other, and block 0 holds the symbol's type: the slot
    // reads the object as that type.
    const ImageSymbol sym = image_symbol_at(table_[kTableSymbols], o.symbol);
    // As a symbol names just one object, this also stops two objects from claiming the same
    // symbol.
    if (sym.object != i) return Fail(fmt::format("object {}: its symbol does not name it", i));
    std::uint64_t layout = 0;
    for (std::uint32_t b = 0; b < o.block_count; ++b, ++block_index) {
      if (block_index >= count_[kTableBlocks]) return Fail(fmt::format("object {}: blocks run past the block table", i));
      const ImageBlock blk = image_block_at(table_[kTableBlocks], static_cast<std::uint32_t>(block_index));
      if (blk.type >= count_[kTableTypes]) return Fail(fmt::format("block {}: type index out of range", block_index));
      if (blk.kind > 2) return Fail(fmt::format("block {}: kind {} above 2", block_index, blk.kind));
      // The kind must be 0 because only that kind stores whole values; elements of the other kinds
      // are 4 bytes each.
      if (b == 0 && (blk.kind != 0 || blk.type != sym.type || blk.count == 0)) {
        return Fail(fmt::format("object {}: block 0 is not one or more values of the symbol's type", i));
      }
      const ImageType bt = image_type_at(table_[kTableTypes], blk.type);
      // Each block is padded to a multiple of 4: three 6-byte values take 18 bytes, so the next
      // block starts at 20. The sum is 64-bit, so large counts cannot wrap into a layout size that
      // happens to match.
      layout = RoundUp4(layout + std::uint64_t{image_element_size(bt, blk.kind)} * blk.count);
    }
    if (layout != o.layout_size) {
      return Fail(fmt::format("object {}: layout size {} is not its blocks' {}", i, o.layout_size, layout));
    }
    // An object's strings follow its layout directly and the next object follows without padding:
    // layout 20 and strings 5 at position 0 put the next object at 25.
    const std::uint64_t end = data_pos + o.layout_size + o.string_size;
    if (end > count_[kTableData]) return Fail(fmt::format("object {}: data past the end of the data blob", i));
    // The last byte is tested in plain images only, since the descrambler writes the closing 0 of
    // a scrambled area itself. A string size above 0 keeps end - 1 inside this object's own part.
    if (format_ == kImageFormatPlain && o.string_size > 0 &&
        table_[kTableData][end - 1] != 0) {
      return Fail(fmt::format("object {}: string area is not terminated", i));
    }
    data_pos = end;
  }
  if (block_index != count_[kTableBlocks]) return Fail("block table: entries left over after the last object");
  if (data_pos != count_[kTableData]) return Fail("data blob: bytes left over after the last object");
  return true;
}

}  // namespace

const char* image_table_name(ImageTable table) {
  // The names stand in the order of the ImageTable values, which index this array directly.
  static constexpr const char* kNames[kTableCount] = {"type", "base", "field", "names", "symbol",
                                                      "object", "block", "data"};
  return table < kTableCount ? kNames[table] : "?";
}

ImageType image_type_at(const std::uint8_t* t, std::uint32_t i) {
  // Entries are 12 bytes of big-endian half-words, read through load_be16 so that the host's byte
  // order does not matter. The index is not checked here; callers must keep it below the table's
  // count.
  const std::uint8_t* p = t + std::size_t{i} * 12;
  return {load_be16(p), load_be16(p + 2), load_be16(p + 4), load_be16(p + 6), load_be16(p + 8), load_be16(p + 10)};
}
ImageBase image_base_at(const std::uint8_t* t, std::uint32_t i) {
  const std::uint8_t* p = t + std::size_t{i} * 4;
  return {load_be16(p), load_be16(p + 2)};
}
ImageField image_field_at(const std::uint8_t* t, std::uint32_t i) {
  const std::uint8_t* p = t + std::size_t{i} * 8;
  // The last two members are single bytes, so they need no byte swap.
  return {load_be16(p), load_be16(p + 2), load_be16(p + 4), p[6], p[7]};
}
ImageSymbol image_symbol_at(const std::uint8_t* t, std::uint32_t i) {
  const std::uint8_t* p = t + std::size_t{i} * 8;
  return {load_be32(p), load_be16(p + 4), load_be16(p + 6)};
}
ImageObject image_object_at(const std::uint8_t* t, std::uint32_t i) {
  const std::uint8_t* p = t + std::size_t{i} * 16;
  return {load_be32(p), load_be32(p + 4), load_be32(p + 8), load_be32(p + 12)};
}
ImageBlock image_block_at(const std::uint8_t* t, std::uint32_t i) {
  const std::uint8_t* p = t + std::size_t{i} * 6;
  return {load_be16(p), load_be16(p + 2), load_be16(p + 4)};
}

std::uint32_t image_table_offset(const ImageReader& r, ImageTable table) {
  // The pairs follow the 4-byte magic and the 4-byte format word, 8 bytes each: table 2 has its
  // offset at byte 24 and its number at byte 28. The header must have been checked to be complete.
  return load_be32(r.start + 8 + 8 * table);
}
std::uint32_t image_table_count(const ImageReader& r, ImageTable table) {
  return load_be32(r.start + 12 + 8 * table);
}

const std::uint8_t* image_array_at(const ImageReader& r, std::uint32_t offset, std::uint32_t number,
                                   std::uint32_t element_size) {
  if (offset % 4 != 0 || element_size == 0) return nullptr;
  // Multiplied in 64 bits so that the product cannot wrap. A single array is limited to 1 GiB,
  // whatever the image's size.
  if (std::uint64_t{number} * element_size > (std::uint64_t{1} << 30)) return nullptr;
  const std::uint64_t end = std::uint64_t{offset} + std::uint64_t{number} * element_size;
  const auto size = static_cast<std::uint64_t>(r.end - r.start);
  // Compares sizes, so no pointer outside the image is ever formed. Three 12-byte elements at
  // offset 72 end at 108 and need an image of at least 108 bytes. An empty array may start right
  // at the image's end.
  if (end > 0xFFFFFFFFull || offset > size || end > size) return nullptr;
  return r.start + offset;
}

const std::uint8_t* image_table(const ImageReader& r, ImageTable table) {
  return image_array_at(r, image_table_offset(r, table), image_table_count(r, table), kTableElementSize[table]);
}

std::uint32_t image_element_size(const ImageType& type, std::uint32_t block_kind) {
  return block_kind == 0 ? type.size : 4;
}

bool modloader_validate_image(const ImageReader& reader, std::string* fault) {
  return Validator(reader, fault).Run();
}

// The length includes the closing 0, which is written here and never read from src. Each source
// byte is read before its place is written, so dst may be the same buffer as src.
void modloader_descramble(std::uint8_t* dst, const std::uint8_t* src, std::int64_t length) {
  if (length <= 0) return;
  std::uint8_t key = kDescrambleStart;
  for (std::int64_t i = 0; i + 1 < length; ++i) {
    // Undoes the scrambler's two steps in reverse: with the first key 0x5B, source byte 0xBD gives
    // 0xBD ^ 0xA7 = 0x1A, and 0x5B - 0x1A = 0x41.
    const auto out = static_cast<std::uint8_t>(key - (src[i] ^ kDescrambleMix));
    dst[i] = out;
    // The key depends on every plain byte so far, so decoding cannot begin in the middle. All of
    // this arithmetic is modulo 256, including the position.
    key = static_cast<std::uint8_t>(key + out - static_cast<std::uint8_t>(i));
  }
  dst[length - 1] = 0;
}

void modloader_scramble(std::uint8_t* dst, const std::uint8_t* src, std::int64_t length) {
  if (length <= 0) return;
  std::uint8_t key = kDescrambleStart;
  for (std::int64_t i = 0; i + 1 < length; ++i) {
    // Copied first because the key update below needs the plain byte, which an in-place call has
    // overwritten by then.
    const std::uint8_t plain = src[i];
    dst[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(key - plain) ^ kDescrambleMix);
    // Must stay the same update as in modloader_descramble, or the two keys part after the first
    // byte. Plain 0x41 is written as 0xBD and turns key 0x5B into 0x9C on both sides.
    key = static_cast<std::uint8_t>(key + plain - static_cast<std::uint8_t>(i));
  }
  dst[length - 1] = 0;
}

}  // namespace title
