// The image side of the content compiler: the image layout of every registered type (derived
// from the program's own descriptors) and the writer of the final bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/datamodule/data_types.h"

namespace datac {

// Image layout of one registered type.
struct TypeLayout {
  std::uint16_t index = 0;   // in the image's type table
  bool laid = false;
  std::uint32_t size = 0;    // of one value in the image
  std::vector<std::uint32_t> base_offsets;   // per registered child
  std::vector<std::uint32_t> field_offsets;  // per registered field (0 for enumerators)
};

// The type, base and field tables and the names blob that describe every registered type.
class SchemaLayout {
 public:
  explicit SchemaLayout(const title::LoaderState& state);

  const title::LoaderState& state() const { return state_; }
  const TypeLayout& layout(const title::TypeEntry* type) const { return layouts_.at(type); }
  // Image size of a field of the registered type.
  std::uint32_t field_image_size(const title::FieldRecord& field) const;

  std::vector<std::uint8_t> type_table, base_table, field_table, names;

 private:
  std::uint16_t Name(const char* text);
  void Lay(const title::TypeEntry* type);

  const title::LoaderState& state_;
  std::map<const title::TypeEntry*, TypeLayout> layouts_;
  std::map<std::string, std::uint16_t> name_offsets_;
};

struct BlockOut {
  std::uint16_t type = 0;
  std::uint16_t kind = 0;
  std::uint32_t count = 0;
  std::vector<std::uint8_t> bytes;  // count elements, unpadded
};
struct ObjectOut {
  std::uint32_t symbol = 0;
  std::vector<BlockOut> blocks;   // block 0 is the object itself
  std::vector<std::uint8_t> strings;
};
struct SymbolOut {
  std::uint32_t key = 0;
  std::uint16_t type = 0;
  std::uint16_t object = 0xFFFF;
};

// Writes a whole image: header, tables, names and data blob, every table 4-byte aligned.
// Symbols must be in ascending key order. Format 2 scrambles the names and string areas.
std::vector<std::uint8_t> WriteImage(const SchemaLayout& schema, const std::vector<SymbolOut>& symbols,
                                     const std::vector<ObjectOut>& objects, std::uint32_t format);

}  // namespace datac
