// Image layout from the registered descriptors, and the image writer.
#include "tools/datac/datac_image.h"

#include <cstring>
#include <stdexcept>

#include "foundation/datamodule/data_image_format.h"
#include "runtime/base/big_endian.h"

namespace datac {

using namespace title;

namespace {

// Everything but the three 64-bit codes takes a full 4-byte word, bools and 8-bit integers
// included, which keeps every size a multiple of 4.
std::uint32_t PrimitiveSize(std::uint32_t code) {
  return (code == kPrimInt64 || code == kPrimUInt64 || code == kPrimDouble) ? 8 : 4;
}

// Adds n zero bytes. The vector may reallocate, so callers take their pointers into it after this
// call, not before.
void Append(std::vector<std::uint8_t>& v, std::size_t n) { v.resize(v.size() + n); }

}  // namespace

SchemaLayout::SchemaLayout(const LoaderState& state) : state_(state) {
  if (state.type_count > 0xFFFF) throw std::runtime_error("too many registered types for an image");
  // Every type gets its map entry and index before any is laid: Lay() looks types up with at(),
  // which throws for a missing entry, and may reach types later in the list.
  for (std::uint32_t i = 0; i < state.type_count; ++i) layouts_[&state.types[i]].index = static_cast<std::uint16_t>(i);
  for (std::uint32_t i = 0; i < state.type_count; ++i) Lay(&state.types[i]);
  // Tables in type order.
  for (std::uint32_t i = 0; i < state.type_count; ++i) {
    const TypeEntry* t = &state.types[i];
    const TypeLayout& l = layouts_.at(t);
    const std::size_t at = type_table.size();
    Append(type_table, 12);
    std::uint8_t* p = type_table.data() + at;
    zev::store_be16(p, Name(t->name));
    zev::store_be16(p + 2, t->field_count());
    zev::store_be16(p + 4, t->child_count());
    zev::store_be16(p + 6, t->type_class());
    zev::store_be16(p + 8, t->type_class() == kClassPrimitive ? t->primitive_code() : 0);
    // Rows hold 16-bit values only, which is why Lay() refuses larger types and the constructor
    // larger type counts.
    zev::store_be16(p + 10, l.size);
    for (std::uint32_t c = 0; c < t->child_count(); ++c) {
      const std::size_t b = base_table.size();
      Append(base_table, 4);
      zev::store_be16(base_table.data() + b, layouts_.at(t->children[c].type).index);
      zev::store_be16(base_table.data() + b + 2, l.base_offsets[c]);
    }
    for (std::uint32_t f = 0; f < t->field_count(); ++f) {
      const FieldRecord& fr = t->fields[f];
      const std::size_t b = field_table.size();
      Append(field_table, 8);
      std::uint8_t* q = field_table.data() + b;
      zev::store_be16(q, Name(fr.name));
      const std::uint32_t code = CodeOf(fr.code_word);
      // A flags field keeps its type in flag_set instead of type. An enumerator has no type, so
      // its row gets kNoIndex and the lookup is skipped.
      const TypeEntry* image_type = code == kMemberFlags ? fr.flag_set : fr.type;
      zev::store_be16(q + 2, code == kMemberEnumerator ? kNoIndex : layouts_.at(image_type).index);
      zev::store_be16(q + 4, l.field_offsets[f]);
      q[6] = static_cast<std::uint8_t>(code);
      q[7] = IsArray(fr.code_word) ? 1 : 0;
    }
  }
}

// Returns the offset of a zero-terminated name and stores equal names once. With an empty blob
// "size" goes to 0 and "x" to 5; a second "size" gives 0 again. Offsets are 16 bits wide, hence
// the limit. A null text counts as an empty one.
std::uint16_t SchemaLayout::Name(const char* text) {
  const std::string s = text != nullptr ? text : "";
  auto it = name_offsets_.find(s);
  if (it != name_offsets_.end()) return it->second;
  if (names.size() + s.size() + 1 > 0xFFFF) throw std::runtime_error("names blob above 64 KiB");
  const auto offset = static_cast<std::uint16_t>(names.size());
  names.insert(names.end(), s.begin(), s.end());
  names.push_back(0);
  name_offsets_[s] = offset;
  return offset;
}

std::uint32_t SchemaLayout::field_image_size(const FieldRecord& f) const {
  const std::uint32_t code = CodeOf(f.code_word);
  // The 8 bytes are what EncodeField() writes: a 16-bit block index, 16 zero bits and a 32-bit
  // element count. The elements live in a block of their own.
  if (IsArray(f.code_word)) return 8;
  if (code == kMemberPointer || code == kMemberHandle) return 4;
  if (code == kMemberFlags) return 4;
  return layouts_.at(f.type).size;
}

// Bases first, then the fields, each at the next free offset (every size is a multiple of 4).
void SchemaLayout::Lay(const TypeEntry* t) {
  TypeLayout& l = layouts_.at(t);
  if (l.laid) return;
  // Set before the recursion, so a type reached by several routes is laid once and its offsets are
  // not appended twice. The reference l stays valid because nothing is inserted into the map here.
  l.laid = true;
  switch (t->type_class()) {
    case kClassPrimitive: l.size = PrimitiveSize(t->primitive_code()); return;
    case kClassEnum:
    case kClassFlags:
      l.size = 4;
      // Enumerators take no room, but the constructor reads an offset for every field, so the
      // vector needs an entry for each.
      l.field_offsets.assign(t->field_count(), 0);
      return;
    default: break;
  }
  std::uint32_t offset = 0;
  for (std::uint32_t c = 0; c < t->child_count(); ++c) {
    Lay(t->children[c].type);
    // With one base of 8 bytes, then a 4-byte field, an array and another 4-byte field, the
    // offsets are 0, 8, 12 and 20 and the size is 24.
    l.base_offsets.push_back(offset);
    offset += layouts_.at(t->children[c].type).size;
  }
  for (std::uint32_t f = 0; f < t->field_count(); ++f) {
    const FieldRecord& fr = t->fields[f];
    // An array has a fixed size whatever its elements are, so the element type is not laid from
    // here. That lets a record hold an array of its own type without endless recursion.
    if (!IsArray(fr.code_word) && CodeOf(fr.code_word) <= kMemberRecord && fr.type != nullptr) Lay(fr.type);
    l.field_offsets.push_back(offset);
    offset += field_image_size(fr);
  }
  if (offset > 0xFFFF) throw std::runtime_error(std::string("type ") + t->name + " is above 64 KiB in the image");
  l.size = offset;
}

std::vector<std::uint8_t> WriteImage(const SchemaLayout& schema, const std::vector<SymbolOut>& symbols,
                                     const std::vector<ObjectOut>& objects, std::uint32_t format) {
  std::vector<std::uint8_t> symbol_table(symbols.size() * 8), object_table(objects.size() * 16);
  std::vector<std::uint8_t> block_table, data;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    zev::store_be32(&symbol_table[i * 8], symbols[i].key);
    zev::store_be16(&symbol_table[i * 8 + 4], symbols[i].type);
    zev::store_be16(&symbol_table[i * 8 + 6], symbols[i].object);
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const ObjectOut& o = objects[i];
    // Counts the padded bytes of this object's blocks, without its strings. A block of 6 bytes
    // gets 2 bytes of padding and adds 8.
    std::size_t layout = 0;
    for (const BlockOut& b : o.blocks) {
      const std::size_t at = block_table.size();
      Append(block_table, 6);
      zev::store_be16(&block_table[at], b.type);
      // The row has only 16 bits for the count; NewBlock() caps it at 65535 and reports anything
      // larger.
      zev::store_be16(&block_table[at + 2], b.count);
      zev::store_be16(&block_table[at + 4], b.kind);
      data.insert(data.end(), b.bytes.begin(), b.bytes.end());
      Append(data, (4 - b.bytes.size() % 4) % 4);
      layout += (b.bytes.size() + 3) / 4 * 4;
    }
    // The strings follow the last block directly and get no padding, so the next object starts
    // right after them. The object row's two sizes are what locates both areas.
    const std::size_t strings_at = data.size();
    Append(data, o.strings.size());
    if (o.strings.empty()) {
      // No strings.
    } else if (format == kImageFormatPlain) {
      std::memcpy(data.data() + strings_at, o.strings.data(), o.strings.size());
    } else {
      // Each object's string area is scrambled by itself, not the data blob as a whole; the blocks
      // stay as they are.
      modloader_scramble(data.data() + strings_at, o.strings.data(), static_cast<std::int64_t>(o.strings.size()));
    }
    zev::store_be32(&object_table[i * 16], o.symbol);
    zev::store_be32(&object_table[i * 16 + 4], static_cast<std::uint32_t>(o.blocks.size()));
    zev::store_be32(&object_table[i * 16 + 8], static_cast<std::uint32_t>(layout));
    zev::store_be32(&object_table[i * 16 + 12], static_cast<std::uint32_t>(o.strings.size()));
  }
  std::vector<std::uint8_t> names(schema.names.size());
  if (format == kImageFormatPlain) {
    names = schema.names;
  } else {
    // The names go into a copy because the schema is const and may serve another image.
    modloader_scramble(names.data(), schema.names.data(), static_cast<std::int64_t>(names.size()));
  }

  // Header, then the tables in header order, each at a multiple of 4.
  std::vector<std::uint8_t> out(kImageHeaderSize);
  std::memcpy(out.data(), kImageMagic, 4);
  zev::store_be32(&out[4], format);
  const std::vector<std::uint8_t>* tables[kTableCount] = {&schema.type_table, &schema.base_table,
                                                          &schema.field_table, &names, &symbol_table,
                                                          &object_table, &block_table, &data};
  for (std::uint32_t t = 0; t < kTableCount; ++t) {
    Append(out, (4 - out.size() % 4) % 4);
    const std::size_t at = out.size();
    out.insert(out.end(), tables[t]->begin(), tables[t]->end());
    // The header has 8 bytes per table from byte 8 on: the offset, then the number of elements,
    // not bytes. Table 2 has its offset at 24 and its count at 28. The order of tables[] and
    // kTableElementSize must agree with the rows built above.
    zev::store_be32(&out[8 + 8 * t], static_cast<std::uint32_t>(at));
    zev::store_be32(&out[12 + 8 * t],
                    static_cast<std::uint32_t>(tables[t]->size() / kTableElementSize[t]));
  }
  return out;
}

}  // namespace datac
