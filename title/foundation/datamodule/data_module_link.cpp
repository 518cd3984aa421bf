// Data-module linking: binding, slot assignment by one merge pass, instantiation and value
// conversion, announcement, and unloading.
#include "foundation/datamodule/data_module_link.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"

namespace title {

namespace {

// Turns a validated image into live objects held by the pool's slots, and takes them down again.
// modloader_link binds the image's types to registered ones by name, gives each usable symbol a
// slot, builds every object in one allocation, and announces the objects once all are built. The
// binding tables connect the two layouts: conversion reads at image offsets and writes at
// registered offsets, so the two may differ. Slot assignment depends on pool->sorted and the
// image's symbols both ascending by key. Refusals happen before the pool changes; after that,
// unmatched parts are skipped and loading goes on.
struct BoundType;

struct BaseMapping {
  const ChildRecord* child;  // null: unmatched
  const BoundType* type;
  std::uint32_t offset;      // in the image
};

struct FieldMapping {
  const FieldRecord* field;  // null: unmatched
  const BoundType* type;     // null for an enumerator
  std::uint32_t offset;      // in the image
};

struct BoundType {
  const TypeEntry* entry;  // null: unbound
  std::uint32_t base_count;
  const BaseMapping* bases;
  std::uint32_t field_count;
  const FieldMapping* fields;
  std::uint32_t size;      // in the image
};

// The entries point into each other: types into bases and fields, mappings back into types. The
// vectors are therefore sized once, before any address is taken, and must not grow or be copied
// while in use.
struct BindTables {
  std::vector<BoundType> types;
  std::vector<BaseMapping> bases;
  std::vector<FieldMapping> fields;
};

// What one object's instantiation needs.
struct ObjectContext {
  std::uint32_t format;
  const ImageReader* reader;
  const BindTables* bound;
  const ModuleRecord* record;
  const std::uint8_t* block_table;  // the image's block entries of this object
  // Index of the object's block 0 counted from block_table, which modloader_link sets to the start
  // of the whole blocks table. Block b of the object is entry first_block + b.
  std::uint32_t first_block;
  ImageObject object;
  const std::uint8_t* layout;       // layout part in the data blob
  const std::uint8_t* strings;      // string area in the data blob
  // Filled by instantiation.
  BlockRecord* blocks = nullptr;
  // Points into the object's own allocation, so converted strings live exactly as long as the
  // object. It must be set before any value is converted.
  const char* string_copy = nullptr;
};

// Works for alignments that are not powers of two, and 0 or 1 leaves v alone. For v = 13 and a =
// 8: (13 + 7) / 8 = 2, times 8 gives 16.
std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return a <= 1 ? v : (v + a - 1) / a * a; }

// Size and alignment of one element in memory by block kind.
std::uint32_t MemoryElementSize(const TypeEntry* type, std::uint32_t kind) {
  if (kind == 1) return sizeof(void*);
  if (kind == 2) return sizeof(ResourceHandle);
  return type->size;
}
std::uint32_t MemoryElementAlign(const TypeEntry* type, std::uint32_t kind) {
  if (kind == 1) return alignof(void*);
  if (kind == 2) return alignof(ResourceHandle);
  return std::max<std::uint32_t>(type->alignment(), 1);
}

// Offset of the first instance of `wanted` inside `type` (depth-first), or false.
bool ContainedAt(const TypeEntry* wanted, const TypeEntry* type, std::uint32_t* offset) {
  // Both types must be non-null when recursion starts. Offsets add up on the way back: a child at
  // 16 that holds the wanted type at 8 yields 24. With several instances, the first in child order
  // wins. On false, *offset is not written.
  if (type == wanted) {
    *offset = 0;
    return true;
  }
  for (std::uint32_t i = 0; i < type->child_count(); ++i) {
    std::uint32_t inner = 0;
    if (ContainedAt(wanted, type->children[i].type, &inner)) {
      *offset = type->children[i].offset + inner;
      return true;
    }
  }
  return false;
}

// ---- Binding ----

const char* NameAt(const std::vector<std::uint8_t>& names, std::uint16_t offset) {
  return reinterpret_cast<const char*>(names.data() + offset);
}

// Returns false only when memory runs out. A type, base or field without a registered match is
// reported and left null, and the conversion later skips it. Two passes are needed because a base
// or field may refer to a type with a higher index, whose entry must already be known.
bool BindImports(const ImageReader& r, const LoaderState* state, BindTables& bt, LinkReport* report) {
  const std::uint32_t type_count = image_table_count(r, kTableTypes);
  const std::uint8_t* types = image_table(r, kTableTypes);
  const std::uint8_t* bases = image_table(r, kTableBases);
  const std::uint8_t* fields = image_table(r, kTableFields);
  const std::uint8_t* names_raw = image_table(r, kTableNames);
  const std::uint32_t names_size = image_table_count(r, kTableNames);
  std::vector<std::uint8_t> names;
  try {
    bt.types.assign(type_count, BoundType{});
    bt.bases.assign(image_table_count(r, kTableBases), BaseMapping{});
    bt.fields.assign(image_table_count(r, kTableFields), FieldMapping{});
    names.resize(names_size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (names_size == 0) {
    // Nothing to copy (and no buffer to copy into).
  } else if (load_be32(r.start + 4) == kImageFormatPlain) {
    std::memcpy(names.data(), names_raw, names_size);
  } else {
    // Writes names_size bytes in all: the descrambler produces one byte less and ends the result
    // with 0, so the buffer's size is exactly enough.
    modloader_descramble(names.data(), names_raw, names_size);
  }

  for (std::uint32_t i = 0; i < type_count; ++i) {
    const ImageType t = image_type_at(types, i);
    const TypeEntry* e = type_table_find(state, NameAt(names, t.name));
    // Class and primitive code must both agree with the registration. Flag types are exempt from
    // the code check, because the image stores them as a 32-bit mask and ConvertValue writes them
    // at the registered width.
    const bool binds = e != nullptr && e->type_class() == t.kind &&
                       (e->type_class() == kClassFlags || e->primitive_code() == t.primitive_code);
    if (!binds) {
      modloader_report(report, "type '{}' (kind {}, code {}) has no registered type", NameAt(names, t.name),
                       t.kind, t.primitive_code);
    }
    bt.types[i] = BoundType{binds ? e : nullptr, t.base_count, nullptr, t.field_count, nullptr, t.size};
  }

  // Both indexes run on across all types, since the entries of successive types lie back to back.
  // If type 0 has two bases, those of type 1 begin at index 2. They must advance for unbound types
  // too, or every later type would read its neighbour's entries.
  std::uint32_t base_index = 0, field_index = 0;
  for (std::uint32_t i = 0; i < type_count; ++i) {
    BoundType& b = bt.types[i];
    const char* type_name = NameAt(names, image_type_at(types, i).name);
    // With no bases, base_index may already equal the table's size, where taking an element's
    // address would be out of range. The same goes for the fields.
    b.bases = b.base_count != 0 ? &bt.bases[base_index] : nullptr;
    b.fields = b.field_count != 0 ? &bt.fields[field_index] : nullptr;
    for (std::uint32_t k = 0; k < b.base_count; ++k, ++base_index) {
      const ImageBase base = image_base_at(bases, base_index);
      BaseMapping& m = bt.bases[base_index];
      m = BaseMapping{nullptr, &bt.types[base.type], base.offset};
      if (b.entry == nullptr) continue;
      const TypeEntry* base_entry = bt.types[base.type].entry;
      // Matches by identity of the registered entry, not by name. An unbound base type skips the
      // loop, so the child stays null and is reported below.
      for (std::uint32_t c = 0; base_entry != nullptr && c < b.entry->child_count(); ++c) {
        if (b.entry->children[c].type == base_entry) {
          m.child = &b.entry->children[c];
          break;
        }
      }
      if (m.child == nullptr) {
        modloader_report(report, "type '{}': base '{}' matches no registered base", type_name,
                         NameAt(names, image_type_at(types, base.type).name));
      }
    }
    for (std::uint32_t k = 0; k < b.field_count; ++k, ++field_index) {
      const ImageField f = image_field_at(fields, field_index);
      FieldMapping& m = bt.fields[field_index];
      m = FieldMapping{nullptr, f.type == kNoIndex ? nullptr : &bt.types[f.type], f.offset};
      if (b.entry == nullptr) continue;
      const FieldRecord* reg = type_find_field(b.entry, NameAt(names, f.name));
      const TypeEntry* field_type = m.type != nullptr ? m.type->entry : nullptr;
      // The member code, the array flag and the type must all agree, since the conversion trusts
      // them when it writes to memory. Enumerators carry no type and need only the name and code.
      // A flags field may match through flag_set instead of type.
      const bool fits = reg != nullptr && CodeOf(reg->code_word) == f.code &&
                        IsArray(reg->code_word) == (f.array != 0) &&
                        (f.code == kMemberEnumerator || (field_type != nullptr && field_type == reg->type) ||
                         (f.code == kMemberFlags && field_type != nullptr && field_type == reg->flag_set));
      if (fits) {
        m.field = reg;
      } else {
        modloader_report(report, "type '{}': field '{}' matches no registered field", type_name,
                         NameAt(names, f.name));
      }
    }
  }
  return true;
}

// ---- Conversion ----

void ConvertValue(const ObjectContext& ctx, const BoundType& type, std::uint8_t* dst, const std::uint8_t* src);

// Keeps the low bits, so signed values survive the unsigned route: 0xFFFFFFFE stored as a 16-bit
// integer becomes 0xFFFE, which is -2. Floats pass through as bit patterns. A code not listed
// writes 8 bytes, and dst must have room for them.
void StoreWidth(std::uint8_t* dst, std::uint32_t code, std::uint64_t v) {
  switch (code) {
    case kPrimInt8: case kPrimUInt8: { const auto x = static_cast<std::uint8_t>(v); std::memcpy(dst, &x, 1); break; }
    case kPrimInt16: case kPrimUInt16: { const auto x = static_cast<std::uint16_t>(v); std::memcpy(dst, &x, 2); break; }
    case kPrimInt32: case kPrimUInt32: case kPrimWord: case kPrimFloat: { const auto x = static_cast<std::uint32_t>(v); std::memcpy(dst, &x, 4); break; }
    default: std::memcpy(dst, &v, 8); break;
  }
}

void ConvertPrimitive(const ObjectContext& ctx, std::uint32_t code, std::uint8_t* dst, const std::uint8_t* src) {
  switch (code) {
    case kPrimBool: { const bool b = load_be32(src) != 0; std::memcpy(dst, &b, 1); break; }
    case kPrimInt64: case kPrimUInt64: case kPrimDouble: StoreWidth(dst, kPrimUInt64, load_be64(src)); break;
    // The image holds an offset into the string area. One at or past string_size leaves dst as
    // construction left it; with 12 bytes of strings, 11 is the last offset accepted.
    case kPrimString: {
      const std::uint32_t offset = load_be32(src);
      if (offset < ctx.object.string_size) {
        const char* s = ctx.string_copy + offset;
        std::memcpy(dst, &s, sizeof s);
      }
      break;
    }
    default: StoreWidth(dst, code, load_be32(src)); break;
  }
}

// A reference is a 16-bit block index followed by a 16-bit element index. One that does not
// resolve leaves dst untouched. Unbound blocks have count 0, so they fail the element check.
// Element 2 of a 24-byte type with the wanted base at 8 resolves to the block's address + 56.
void ConvertPointer(const ObjectContext& ctx, const TypeEntry* wanted, std::uint8_t* dst, const std::uint8_t* src) {
  const std::uint16_t b = load_be16(src), e = load_be16(src + 2);
  if (b >= ctx.object.block_count) return;
  const BlockRecord& block = ctx.blocks[b];
  std::uint32_t inner = 0;
  if (block.kind != 0 || e >= block.count || !ContainedAt(wanted, block.type, &inner)) return;
  // Points at the wanted instance inside the element (a base need not sit at offset 0).
  void* p = static_cast<char*>(block.address) + std::size_t{e} * block.type->size + inner;
  std::memcpy(dst, &p, sizeof p);
}

// The image holds a symbol index. All slots are assigned before the first object is built, so a
// handle may refer to an object that comes later. dst must already hold a constructed handle,
// because it is read before it is written.
void ConvertHandle(const ObjectContext& ctx, const TypeEntry* wanted, std::uint8_t* dst, const std::uint8_t* src) {
  const std::uint32_t symbol = load_be32(src);
  if (symbol >= ctx.record->symbol_count || ctx.record->slots[symbol] == nullptr) return;
  ResourceHandle h;
  std::memcpy(&h, dst, sizeof h);
  modloader_walk_tree(&h, ctx.record->slots[symbol], wanted);
  std::memcpy(dst, &h, sizeof h);
}

// Eight bytes in the image: block index, first element, then a 32-bit count. The result refers to
// elements inside another block of the same object and does not own them.
void ConvertArray(const ObjectContext& ctx, const FieldRecord& field, std::uint8_t* dst, const std::uint8_t* src) {
  const std::uint16_t b = load_be16(src), a = load_be16(src + 2);
  const std::uint32_t n = load_be32(src + 4);
  if (b >= ctx.object.block_count) return;
  const BlockRecord& block = ctx.blocks[b];
  const std::uint32_t code = CodeOf(field.code_word);
  const std::uint32_t kind = code == kMemberPointer ? 1u : code == kMemberHandle ? 2u : 0u;
  // The block must hold exactly the field's type, as a derived type would have another stride. a
  // is checked first so that block.count - a cannot wrap. With 10 elements and a = 4, up to 6 are
  // accepted.
  if (block.kind != kind || block.type != field.type || a >= block.count || n > block.count - a) return;
  ArrayMemory array{static_cast<char*>(block.address) + std::size_t{a} * MemoryElementSize(block.type, kind), n};
  std::memcpy(dst, &array, sizeof array);
}

void ConvertField(const ObjectContext& ctx, const FieldMapping& m, std::uint8_t* dst, const std::uint8_t* src) {
  const FieldRecord& f = *m.field;
  if (IsArray(f.code_word)) {
    ConvertArray(ctx, f, dst, src);
    return;
  }
  switch (CodeOf(f.code_word)) {
    case kMemberPrimitive: case kMemberEnum: case kMemberFlags: case kMemberRecord:
      // The image-side type is passed on because it carries the image's offsets and enumerator
      // list. Its entry is not null here: BindImports sets field for these codes only when the
      // types match.
      ConvertValue(ctx, *m.type, dst, src);
      break;
    case kMemberPointer: ConvertPointer(ctx, f.type, dst, src); break;
    case kMemberHandle: ConvertHandle(ctx, f.type, dst, src); break;
    default: break;
  }
}

// Requires a bound type. Bases and record fields recurse with dst and src moving separately, so a
// field at image offset 4 can land at memory offset 8.
void ConvertValue(const ObjectContext& ctx, const BoundType& type, std::uint8_t* dst, const std::uint8_t* src) {
  const TypeEntry* e = type.entry;
  switch (e->type_class()) {
    case kClassPrimitive:
      ConvertPrimitive(ctx, e->primitive_code(), dst, src);
      break;
    case kClassEnum: {
      // The image stores the enumerator's position in its own list, not its value. Index 2,
      // matched by name to an enumerator registered as 7, stores 7. An unknown index or unmatched
      // name leaves dst alone.
      const std::uint32_t index = load_be32(src);
      if (index < type.field_count && type.fields[index].field != nullptr) {
        std::memcpy(dst, &type.fields[index].field->value, 4);
      }
      break;
    }
    case kClassFlags: {
      const std::uint32_t mask = load_be32(src);
      std::uint64_t acc = 0;
      // Bit i stands for the image's flag i and is replaced by the registered value. Mask 5 with
      // flags 0 and 2 registered as 1 and 16 gives 17. Bits without a match are dropped, and the
      // limit of 32 keeps the shift within the mask's width.
      for (std::uint32_t i = 0; i < type.field_count && i < 32; ++i) {
        if ((mask & (1u << i)) != 0 && type.fields[i].field != nullptr) acc |= type.fields[i].field->value;
      }
      StoreWidth(dst, e->primitive_code(), acc);
      break;
    }
    default:
      for (std::uint32_t i = 0; i < type.base_count; ++i) {
        const BaseMapping& b = type.bases[i];
        if (b.child != nullptr) ConvertValue(ctx, *b.type, dst + b.child->offset, src + b.offset);
      }
      for (std::uint32_t i = 0; i < type.field_count; ++i) {
        const FieldMapping& f = type.fields[i];
        if (f.field != nullptr) ConvertField(ctx, f, dst + OffsetOf(f.field->code_word), src + f.offset);
      }
      break;
  }
}

// ---- Instantiation ----

bool InstantiateObject(ObjectContext& ctx) {
  // Needs at least one block, and block 0's type must be bound. Returns false only when the
  // allocation fails, before ctx is changed.
  const std::uint32_t n = ctx.object.block_count;
  std::vector<ImageBlock> image_blocks(n);
  // Starts at the platform's maximum so that the block table and header are aligned even if every
  // block needs less.
  std::uint32_t alignment = alignof(std::max_align_t);
  for (std::uint32_t b = 0; b < n; ++b) {
    image_blocks[b] = image_block_at(ctx.block_table, ctx.first_block + b);
    const BoundType& bt = ctx.bound->types[image_blocks[b].type];
    if (bt.entry != nullptr) alignment = std::max(alignment, MemoryElementAlign(bt.entry, image_blocks[b].kind));
  }
  // 1. Layout: block table, the header words, then each bound block at its alignment.
  std::uint64_t pos = std::uint64_t{n} * sizeof(BlockRecord) + sizeof(ObjectHeader);
  const BoundType& root = ctx.bound->types[image_blocks[0].type];
  // Aligning here fixes where block 0 starts, and the header goes directly in front of it. If
  // table and header need 72 bytes and the root aligns to 16, block 0 starts at 80 and the padding
  // falls between table and header.
  pos = AlignUp(pos, MemoryElementAlign(root.entry, 0));
  std::vector<std::uint64_t> offsets(n);
  for (std::uint32_t b = 0; b < n; ++b) {
    const BoundType& bt = ctx.bound->types[image_blocks[b].type];
    // An unbound block takes no room; its offset is only a placeholder for a record with count 0.
    if (bt.entry == nullptr) {
      offsets[b] = pos;
      continue;
    }
    pos = AlignUp(pos, MemoryElementAlign(bt.entry, image_blocks[b].kind));
    offsets[b] = pos;
    pos += std::uint64_t{MemoryElementSize(bt.entry, image_blocks[b].kind)} * image_blocks[b].count;
  }
  const std::uint64_t layout_size = pos;
  const std::uint64_t total = layout_size + ctx.object.string_size;
  // 2. One allocation for the whole object.
  auto* memory = static_cast<std::uint8_t*>(
      ::operator new(static_cast<std::size_t>(total), std::align_val_t{alignment}, std::nothrow));
  if (memory == nullptr) return false;
  // 3. Zeroed layout, strings behind it.
  std::memset(memory, 0, static_cast<std::size_t>(layout_size));
  std::uint8_t* strings = memory + layout_size;
  if (ctx.object.string_size == 0) {
    // No strings.
  } else if (ctx.format == kImageFormatPlain) {
    std::memcpy(strings, ctx.strings, ctx.object.string_size);
  } else {
    modloader_descramble(strings, ctx.strings, ctx.object.string_size);
  }
  ctx.string_copy = reinterpret_cast<const char*>(strings);
  // 4. Block table and the header words in front of block 0.
  ctx.blocks = reinterpret_cast<BlockRecord*>(memory);
  // Every record is filled before any conversion, because a pointer or array in an early block may
  // refer to a later one.
  for (std::uint32_t b = 0; b < n; ++b) {
    const BoundType& bt = ctx.bound->types[image_blocks[b].type];
    ctx.blocks[b] = bt.entry != nullptr
                        ? BlockRecord{memory + offsets[b], bt.entry, image_blocks[b].count, image_blocks[b].kind}
                        : BlockRecord{memory + offsets[b], default_type_entry(), 0, 0};
  }
  // Freeing and unloading know only block 0's address. The header in front of it leads them back
  // to the block table, which is also the start of the allocation, and to the alignment.
  auto* header = reinterpret_cast<ObjectHeader*>(memory + offsets[0] - sizeof(ObjectHeader));
  *header = ObjectHeader{ctx.blocks, n, alignment, total};
  // 5. Construct and convert each bound block; unbound source bytes are stepped over.
  const std::uint8_t* src = ctx.layout;
  for (std::uint32_t b = 0; b < n; ++b) {
    const ImageBlock& ib = image_blocks[b];
    const BoundType& bt = ctx.bound->types[ib.type];
    const std::uint32_t src_size = ib.kind == 0 ? bt.size : 4;
    if (bt.entry != nullptr) {
      BlockRecord& block = ctx.blocks[b];
      // Blocks of kind 1 need no construction, as the zeroed memory already reads as null
      // pointers.
      if (ib.kind == 0) {
        bt.entry->construct(block.address, block.count);
      } else if (ib.kind == 2) {
        // ConvertHandle reads the old handle first, so each one needs a valid default beforehand.
        auto* h = static_cast<ResourceHandle*>(block.address);
        for (std::uint32_t i = 0; i < block.count; ++i) h[i] = default_handle();
      }
      const std::uint32_t elem = MemoryElementSize(bt.entry, ib.kind);
      for (std::uint32_t i = 0; i < block.count; ++i) {
        auto* dst = static_cast<std::uint8_t*>(block.address) + std::size_t{i} * elem;
        const std::uint8_t* s = src + std::size_t{i} * src_size;
        if (ib.kind == 0) {
          ConvertValue(ctx, bt, dst, s);
        } else if (ib.kind == 1) {
          ConvertPointer(ctx, bt.entry, dst, s);
        } else {
          ConvertHandle(ctx, bt.entry, dst, s);
        }
      }
    }
    // Each block's source is padded to 4 bytes: three elements of 6 bytes take 18 and advance by
    // 20. This runs for unbound blocks as well, which keeps the following blocks in step.
    src += AlignUp(std::uint64_t{src_size} * ib.count, 4);
  }
  return true;
}

// The alignment must be the one given to operator new, which is why the header records it.
void FreeObject(void* object) {
  const ObjectHeader* header = object_header(object);
  ::operator delete(static_cast<void*>(header->blocks), std::align_val_t{header->alignment});
}

}  // namespace

// Text beyond 511 bytes is cut. The routine gets a pointer to a local string, valid only during
// the call.
void modloader_report_text(LinkReport* report, const std::string& text) {
  if (report == nullptr || report->routine == nullptr) return;
  const std::string cut = text.size() > 511 ? text.substr(0, 511) : text;
  report->routine(cut.c_str(), report->context);
}

bool type_contains(const TypeEntry* wanted, const TypeEntry* block_type) {
  std::uint32_t offset = 0;
  return block_type != nullptr && ContainedAt(wanted, block_type, &offset);
}

// The objects keep no pointers into the image: strings are copied into each object's allocation
// and pointers are rebuilt against its blocks.
ModuleRecord* modloader_load(ModulePool* pool, const std::uint8_t* image, std::size_t size, LinkReport* report) {
  ImageReader reader{image, image, image + size};
  return modloader_link(pool, pool->state, reader, report);
}

// The caller owns the returned record and releases it with modloader_free_record. Its slots run
// parallel to the image's symbols, with null for those that could not be used.
ModuleRecord* modloader_link(ModulePool* pool, const LoaderState* state, ImageReader& r, LinkReport* report) {
  // 1. Validation.
  std::string fault;
  if (!modloader_validate_image(r, &fault)) {
    modloader_report(report, "refused: {}", fault);
    return nullptr;
  }
  // 2. Binding.
  BindTables bound;
  if (!BindImports(r, state, bound, report)) {
    modloader_report(report, "refused: no memory for the binding tables");
    return nullptr;
  }
  // 3. Tables.
  const std::uint32_t symbol_count = image_table_count(r, kTableSymbols);
  const std::uint8_t* symbols = image_table(r, kTableSymbols);
  const std::uint32_t object_count = image_table_count(r, kTableObjects);
  const std::uint8_t* objects = image_table(r, kTableObjects);
  const std::uint8_t* blocks = image_table(r, kTableBlocks);
  const std::uint8_t* data = image_table(r, kTableData);
  auto symbol_type = [&](std::uint32_t i) { return bound.types[image_symbol_at(symbols, i).type].entry; };

  // 4. Capacity: only the symbols that need a new slot count, found by the same merge walk as
  // the assignment below, before anything changes.
  std::uint32_t needed = 0;
  {
    // p only moves forward, which works because both key sequences ascend. With pool keys 10, 30,
    // 50 and symbols 10, 20, 60, two slots are needed. Symbols of unbound types are not counted.
    std::uint32_t p = 0;
    for (std::uint32_t i = 0; i < symbol_count; ++i) {
      const std::uint32_t key = image_symbol_at(symbols, i).key;
      while (p < pool->count && pool->sorted[p]->key < key) ++p;
      if ((p == pool->count || pool->sorted[p]->key != key) && symbol_type(i) != nullptr) ++needed;
    }
  }
  if (needed > pool->capacity - pool->count) {
    modloader_report(report, "refused: {} symbols need a new slot, {} slots are free", needed,
                     pool->capacity - pool->count);
    return nullptr;
  }
  // 5. The record.
  auto* record = new (std::nothrow) ModuleRecord{symbol_count, nullptr};
  // The trailing parentheses zero the array, so symbols skipped below stay null.
  if (record != nullptr) record->slots = new (std::nothrow) ModuleSlot*[symbol_count == 0 ? 1 : symbol_count]();
  if (record == nullptr || record->slots == nullptr) {
    delete record;
    modloader_report(report, "refused: no memory for the module record");
    return nullptr;
  }
  // 6. Slot assignment, one merge pass over both sorted sequences.
  std::vector<ModuleSlot*> fresh;
  // Reserving the counted number up front keeps push_back from reallocating while the pool is
  // being changed.
  fresh.reserve(needed);
  std::uint32_t p = 0;
  for (std::uint32_t i = 0; i < symbol_count; ++i) {
    const ImageSymbol sym = image_symbol_at(symbols, i);
    const TypeEntry* type = symbol_type(i);
    while (p < pool->count && pool->sorted[p]->key < sym.key) ++p;
    if (p < pool->count && pool->sorted[p]->key == sym.key) {
      ModuleSlot* slot = pool->sorted[p++];
      const bool defines = sym.object != kNoIndex;
      if (!defines && type != nullptr && slot->type != type) {
        // A reference cannot retype a slot: its object would no longer fit the type.
        modloader_report(report, "symbol {} (key {:#010x}): referred to as '{}' but its slot holds '{}'", i,
                         sym.key, type->name, slot->type->name);
        continue;
      }
      // Must come before the type changes, since unloading passes slot->type to the visitor. It
      // also runs when the new type is unbound: the old object goes and the slot stays empty.
      if (defines) modloader_unload_objects(pool, slot);
      if (type == nullptr) continue;
      // The generation rises only when the type changes; replacing an object with one of the same
      // type keeps it.
      if (slot->type != type) {
        slot->type = type;
        ++slot->generation;
      }
      // Stops at 0xFFFF instead of wrapping to 0.
      if (slot->references < 0xFFFF) ++slot->references;
      record->slots[i] = slot;
    } else {
      ModuleSlot* slot = modloader_pool_alloc(pool, sym.key, type);
      if (slot != nullptr) fresh.push_back(slot);
      record->slots[i] = slot;
    }
  }
  // 7. Merge the new slots (ascending keys already) into the sorted array from the back.
  {
    // Every new slot came off the pool's free list, so the sorted array (capacity entries)
    // has room for them all.
    assert(fresh.size() <= pool->capacity - pool->count && "more new slots than the pool holds");
    // Signed, because the indexes reach -1 when a sequence is used up or empty.
    std::int64_t a = static_cast<std::int64_t>(pool->count) - 1;
    std::int64_t b = static_cast<std::int64_t>(fresh.size()) - 1;
    std::int64_t out = static_cast<std::int64_t>(pool->count + fresh.size()) - 1;
    // Filling from the back never overwrites an entry not yet moved. With 10, 30 in the pool and
    // 20, 40 new, it writes 40, 30, 20 and leaves 10 in place. Once the new slots are used up, the
    // remaining entries already sit where they belong.
    while (b >= 0) {
      if (a >= 0 && pool->sorted[a]->key > fresh[b]->key) {
        pool->sorted[out--] = pool->sorted[a--];
      } else {
        pool->sorted[out--] = fresh[b--];
      }
    }
    pool->count += static_cast<std::uint32_t>(fresh.size());
  }
  // 8. Instantiation.
  std::uint32_t block_index = 0;
  std::uint64_t data_pos = 0;
  for (std::uint32_t i = 0; i < object_count; ++i) {
    const ImageObject o = image_object_at(objects, i);
    ModuleSlot* slot = record->slots[o.symbol];
    if (slot != nullptr) {
      ObjectContext ctx{load_be32(r.start + 4), &r, &bound, record, blocks, block_index, o,
                        data + data_pos, data + data_pos + o.layout_size};
      // When memory runs out, the object is skipped without a report and the remaining ones are
      // still built.
      if (InstantiateObject(ctx)) slot->object = ctx.blocks[0].address;
    }
    // Both positions advance for skipped objects too. An object with 40 bytes of layout and 8 of
    // strings puts the next one's data 48 bytes further on.
    block_index += o.block_count;
    data_pos += std::uint64_t{o.layout_size} + o.string_size;
  }
  // 9. Announcement.
  for (std::uint32_t i = 0; i < object_count; ++i) {
    // A separate loop, so that a visitor following handles finds the module's other objects
    // already built.
    ModuleSlot* slot = record->slots[image_object_at(objects, i).symbol];
    if (slot != nullptr && slot->object != nullptr) {
      modloader_visit_object(0, slot, pool->context, slot->type, slot->object);
    }
  }
  return record;
}

// Frees the record and its slot array only. The slots and objects stay with the pool, and the
// reference counts are not lowered.
void modloader_free_record(ModuleRecord* record) {
  if (record == nullptr) return;
  delete[] record->slots;
  delete record;
}

// The visitor runs first, while the object is still intact; then the blocks are destroyed and the
// memory freed. The slot keeps its key and type and can be filled again. A second call does
// nothing, as the object is null by then.
void modloader_unload_objects(ModulePool* pool, ModuleSlot* slot) {
  if (slot == nullptr || slot->object == nullptr) return;
  modloader_visit_object(1, slot, pool->context, slot->type, slot->object);
  const ObjectHeader* header = object_header(slot->object);
  for (std::uint32_t b = 0; b < header->block_count; ++b) {
    const BlockRecord& block = header->blocks[b];
    // Only kind 0 blocks were constructed through their type, so only they are destroyed through
    // it. Unbound blocks also have kind 0, but with the default type and count 0.
    if (block.kind == 0) block.type->destroy(block.address, block.count);
  }
  FreeObject(slot->object);
  slot->object = nullptr;
}

void modloader_destroy_pool(ModulePool* pool) {
  if (pool == nullptr) return;
  // Objects must go before the arrays, because each unload works through a slot and reads
  // pool->context. Records are not freed here.
  for (std::uint32_t i = 0; i < pool->count; ++i) modloader_unload_objects(pool, pool->sorted[i]);
  delete[] pool->slots;
  delete[] pool->sorted;
  delete pool;
}

}  // namespace title
