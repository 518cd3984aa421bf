// The handle pool: one slot per symbol of the loaded data, generation-checked resource handles
// into the slots' objects, the visit walk through which objects announce themselves, and the two
// export tables through which game code finds objects by name or by key.
#pragma once

#include <cstdint>
#include "foundation/datamodule/data_types.h"
#include "foundation/growable_array.h"

namespace title {

// One symbol of the loaded data.
struct ModuleSlot {
  std::uint16_t generation;  // 1 at creation; +1 each time a link gives the slot another type
  std::uint16_t references;  // linked images naming the symbol
  void* object;              // first block of the object; while free: the next free slot
  std::uint32_t key;
  const TypeEntry* type;     // the default type entry until allocated
};

// {slot, generation, byte offset}: resolves to the slot's object plus the offset while the
// generation matches and the slot holds an object; to null otherwise. Copied by value.
struct ResourceHandle {
  ModuleSlot* slot;
  std::uint16_t generation;
  std::uint16_t offset;

  // Valid only until the next link that replaces or unloads the object.
  void* resolve() const {
    if (slot == nullptr || slot->generation != generation || slot->object == nullptr) return nullptr;
    return static_cast<char*>(slot->object) + offset;
  }
  template <typename T>
  T* resolve_as() const { return static_cast<T*>(resolve()); }
};

// The slot that never holds an object, the handle to it (always null) and the type of
// never-allocated slots and unbound blocks.
ModuleSlot* default_slot();
ResourceHandle default_handle();
const TypeEntry* default_type_entry();

// An export: the handle of the target instance and the record that registered it.
struct ExportEntry {
  ResourceHandle handle;
  const void* record;
};
using ExportTable = GrowableArray<ExportEntry>;

// Passed to the pool as its context and to every visit routine.
struct ExportRecord {
  std::uint32_t reserved = 0;
  ExportTable shapes;   // table 1: records of title type 22, by name
  ExportTable scripts;  // table 2: records of title type 24, by key
  ResourceHandle shape_set{default_slot(), 0, 0};  // the title's shape set (type 23)

  ExportRecord() = default;
  ExportRecord(const ExportRecord&) = delete;
  ExportRecord& operator=(const ExportRecord&) = delete;
  ~ExportRecord() {
    growable_array_release(shapes);
    growable_array_release(scripts);
  }
};

struct ModulePool {
  const LoaderState* state;
  std::uint32_t capacity;
  std::uint32_t count;     // slots allocated so far; never given back
  ModuleSlot* slots;
  ModuleSlot** sorted;     // first `count` entries: allocated slots in ascending key order
  ModuleSlot* free;
  void* context;           // the ExportRecord
};

// Null when state or context is null, or an allocation fails (nothing is left allocated).
ModulePool* modloader_create_pool(const LoaderState* state, std::uint32_t capacity, void* context);
// Frees a pool made by modloader_create_pool (tests and tools; the title's pool lives for ever).
// Objects still in the slots are unloaded first.
void modloader_destroy_pool(ModulePool* pool);
// Takes the first free slot: references 1, object null, the key and type; generation unchanged,
// count unchanged (the linker adds the new slots). Null for key 0, no type, or a full pool.
ModuleSlot* modloader_pool_alloc(ModulePool* pool, std::uint32_t key, const TypeEntry* type);

// Depth-first search of the slot's type and its children for the target type; writes the last
// match as {slot, generation, offset}. Leaves out unchanged when there is none or slot is null.
void modloader_walk_tree(ResourceHandle* out, ModuleSlot* slot, const TypeEntry* target);
// Calls the type's visit routine, or else recurses into its children in order.
void modloader_visit_object(std::uint32_t phase, ModuleSlot* slot, void* context,
                            const TypeEntry* type, void* address);

// Table 1 lookup by exact name; out = the default handle when no record matches.
void module_find_export(ResourceHandle* out, const char* name);
// Table 2 lookup by the record's first word.
void module_find_export_by_record(ResourceHandle* out, std::uint32_t key);
// The same lookups in a given export record (the two above use the title's).
ResourceHandle export_find_by_name(const ExportRecord& exports, const char* name);
ResourceHandle export_find_by_key(const ExportRecord& exports, std::uint32_t key);
// Removes `number` entries from `first`; 0 (and no change) when they are not all there.
int export_table_remove_range(ExportTable* table, std::uint32_t first, std::uint32_t number);

// The title's export record, the pool's context, and the global shape-set handle.
ExportRecord& module_export_record();
ResourceHandle& module_shape_set_handle();

// Visit routines of title types 22, 24 and 23.
void shape_export_visit(std::uint32_t phase, ModuleSlot* slot, void* address, void* context);
void script_export_visit(std::uint32_t phase, ModuleSlot* slot, void* address, void* context);
void shape_set_visit(std::uint32_t phase, ModuleSlot* slot, void* address, void* context);

}  // namespace title
