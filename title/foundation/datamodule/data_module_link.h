// The linker: binds a validated image's types to the registered ones by name, gives every symbol
// a slot of the pool, builds each defined object in the program's layout and lets the linked
// objects announce themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_image_format.h"
#include "foundation/datamodule/data_types.h"

namespace title {

// Where a link's reports go: routine(text, context). Texts are cut to 511 characters.
struct LinkReport {
  void (*routine)(const char* text, void* context);
  void* context;
};

// The result of a link: one slot per symbol of the image, in symbol order (null: no slot).
struct ModuleRecord {
  std::uint32_t symbol_count;
  ModuleSlot** slots;
};

// One block of a linked object, in the table in front of the object.
struct BlockRecord {
  void* address;
  const TypeEntry* type;
  std::uint32_t count;
  std::uint32_t kind;  // 0 values, 1 pointers, 2 handles
};

// The words directly in front of an object's first block.
struct ObjectHeader {
  BlockRecord* blocks;      // also the start of the object's one allocation
  std::uint32_t block_count;
  std::uint32_t alignment;  // of the allocation
  std::uint64_t size;       // bytes of the allocation
};
inline const ObjectHeader* object_header(const void* object) {
  return reinterpret_cast<const ObjectHeader*>(static_cast<const char*>(object) - sizeof(ObjectHeader));
}

// Links the image (the caller keeps and may free the bytes: nothing points into them). Null
// when the image is refused as a whole; the refusal and every partial fault go to `report`.
ModuleRecord* modloader_load(ModulePool* pool, const std::uint8_t* image, std::size_t size,
                             LinkReport* report);
ModuleRecord* modloader_link(ModulePool* pool, const LoaderState* state, ImageReader& reader,
                             LinkReport* report);
void modloader_free_record(ModuleRecord* record);

// Phase 1 visit, destroy routines of the value blocks, then frees the object.
void modloader_unload_objects(ModulePool* pool, ModuleSlot* slot);

// True when the block type is the wanted type or contains it among its children (recursively).
bool type_contains(const TypeEntry* wanted, const TypeEntry* block_type);

void modloader_report_text(LinkReport* report, const std::string& text);
template <typename... Args>
void modloader_report(LinkReport* report, fmt::format_string<Args...> format, Args&&... args) {
  if (report == nullptr || report->routine == nullptr) return;
  modloader_report_text(report, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace title
