// Handle pool, handle resolution helpers, the visit walk and the export tables.
#include "foundation/datamodule/data_handle_pool.h"

#include <cstring>
#include <limits>
#include <new>

#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"

namespace title {

namespace {

// Stands in for two callbacks of the default type entry, so calling them through a never-allocated
// slot does nothing and needs no null test.
void nop_callback(void*, std::uint32_t) {}

// Its generation 0 matches that of default_handle(), so it is the null object that makes such a
// handle resolve to null. Pool slots start at generation 1.
ModuleSlot g_default_slot{0, 0, nullptr, 0, nullptr};
const TypeEntry g_default_type{"", 0, nullptr, nullptr, 0, 0, nop_callback, nullptr, nop_callback};

// Depth-first search for the target; the last match wins.
void WalkType(ResourceHandle* out, ModuleSlot* slot, const TypeEntry* type, const TypeEntry* target,
              std::uint32_t offset) {
  // A match ends the descent on this branch, so a target nested inside another target is not
  // looked for.
  if (type == target) {
    // A handle holds a 16-bit offset; a deeper instance cannot be designated.
    if (offset <= std::numeric_limits<std::uint16_t>::max()) {
      *out = ResourceHandle{slot, slot->generation, static_cast<std::uint16_t>(offset)};
    }
    return;
  }
  // Offsets add up along the path: a child at 8 that holds the target at 4 gives a handle offset
  // of 12. Later siblings are still searched after a match and overwrite it.
  for (std::uint32_t i = 0; i < type->child_count(); ++i) {
    WalkType(out, slot, type->children[i].type, target, offset + type->children[i].offset);
  }
}

// Phase 0 appends {handle of the target instance, record}; phase 1 removes the record's entry.
void ExportVisit(std::uint32_t phase, ModuleSlot* slot, void* address, ExportTable& table,
                 std::uint32_t target_position) {
  // The handle starts as the default one, so a type without the target still gets an entry, whose
  // handle resolves to null.
  if (phase == 0) {
    ResourceHandle handle = default_handle();
    modloader_walk_tree(&handle, slot, title_type_entry(target_position));
    growable_array_push(table, ExportEntry{handle, address});
  } else if (phase == 1) {
    // The record's address identifies the entry, so a record must be visited at the same address
    // in both phases. An address that was never registered changes nothing.
    for (std::uint32_t i = 0; i < table.size; ++i) {
      if (table.data[i].record == address) {
        export_table_remove_range(&table, static_cast<std::uint32_t>(i), 1);
        return;
      }
    }
  }
}

}  // namespace

ModuleSlot* default_slot() { return &g_default_slot; }
ResourceHandle default_handle() { return ResourceHandle{&g_default_slot, 0, 0}; }
const TypeEntry* default_type_entry() { return &g_default_type; }

ModulePool* modloader_create_pool(const LoaderState* state, std::uint32_t capacity, void* context) {
  if (state == nullptr || context == nullptr) return nullptr;
  auto* pool = new (std::nothrow) ModulePool{};
  if (pool == nullptr) return nullptr;
  pool->slots = new (std::nothrow) ModuleSlot[capacity];
  pool->sorted = new (std::nothrow) ModuleSlot*[capacity];
  // Either array may be the one that failed; delete[] accepts null, so both are released the same
  // way.
  if (pool->slots == nullptr || pool->sorted == nullptr) {
    delete[] pool->slots;
    delete[] pool->sorted;
    delete pool;
    return nullptr;
  }
  // Free slots are chained through their object field: with capacity 3, slot 0 points to 1, 1 to
  // 2, and 2 holds null. The entries of sorted stay unset, as count is 0.
  for (std::uint32_t i = 0; i < capacity; ++i) {
    pool->slots[i] = ModuleSlot{1, 0, i + 1 < capacity ? &pool->slots[i + 1] : nullptr, 0,
                                default_type_entry()};
  }
  pool->state = state;
  pool->capacity = capacity;
  pool->count = 0;
  pool->context = context;
  pool->free = capacity > 0 ? &pool->slots[0] : nullptr;
  return pool;
}

ModuleSlot* modloader_pool_alloc(ModulePool* pool, std::uint32_t key, const TypeEntry* type) {
  // count does not move here, so within a run of allocations it is the empty free list that stops
  // the run.
  if (key == 0 || type == nullptr || pool->count >= pool->capacity || pool->free == nullptr) {
    return nullptr;
  }
  ModuleSlot* slot = pool->free;
  // The next free slot must be read before object is cleared below, or the rest of the free list
  // would be lost.
  pool->free = static_cast<ModuleSlot*>(slot->object);
  slot->references = 1;
  slot->object = nullptr;
  slot->key = key;
  slot->type = type;
  return slot;
}

void modloader_walk_tree(ResourceHandle* out, ModuleSlot* slot, const TypeEntry* target) {
  if (slot == nullptr || slot->type == nullptr || target == nullptr) return;
  WalkType(out, slot, slot->type, target, 0);
}

void modloader_visit_object(std::uint32_t phase, ModuleSlot* slot, void* context,
                            const TypeEntry* type, void* address) {
  // A type with its own visit routine answers for its whole subtree; its children are not entered
  // from here.
  if (type->visit != nullptr) {
    type->visit(phase, slot, address, context);
    return;
  }
  for (std::uint32_t i = 0; i < type->child_count(); ++i) {
    modloader_visit_object(phase, slot, context, type->children[i].type,
                           static_cast<char*>(address) + type->children[i].offset);
  }
}

ResourceHandle export_find_by_name(const ExportRecord& exports, const char* name) {
  if (name == nullptr) return default_handle();
  // Scans in registration order and returns the first match, so with duplicate names the earliest
  // entry still in the table wins.
  for (std::uint32_t i = 0; i < exports.shapes.size; ++i) {
    const ExportEntry& e = exports.shapes.data[i];
    // The first word of a shape record is the pointer to its name; records with a null name are
    // passed over.
    const char* record_name = *static_cast<const char* const*>(e.record);
    if (record_name != nullptr && std::strcmp(record_name, name) == 0) return e.handle;
  }
  return default_handle();
}

// Compares the key with each record's first word as it stands; the first match in registration
// order wins.
ResourceHandle export_find_by_key(const ExportRecord& exports, std::uint32_t key) {
  for (std::uint32_t i = 0; i < exports.scripts.size; ++i) {
    const ExportEntry& e = exports.scripts.data[i];
    if (*static_cast<const std::uint32_t*>(e.record) == key) return e.handle;
  }
  return default_handle();
}

void module_find_export(ResourceHandle* out, const char* name) {
  *out = export_find_by_name(module_export_record(), name);
}

void module_find_export_by_record(ResourceHandle* out, std::uint32_t key) {
  *out = export_find_by_key(module_export_record(), key);
}

int export_table_remove_range(ExportTable* table, std::uint32_t first, std::uint32_t number) {
  const std::uint32_t size = table->size;
  // Written as a subtraction because first + number could wrap. With size 5, first 3 and number 3,
  // only 2 entries remain, so the call returns 0.
  if (first > size || size - first < number) return 0;
  if (number != 0) {
    // Closes the gap and keeps the order: with size 5, first 1 and number 2, the entries at 3 and
    // 4 move to 1 and 2. The regions may overlap, hence memmove.
    std::memmove(static_cast<void*>(table->data + first), table->data + first + number,
                 sizeof(ExportEntry) * (size - first - number));
  }
  table->size -= number;
  return 1;
}

ExportRecord& module_export_record() {
  // Built on the first call, so it can be used whatever order the program's other statics are set
  // up in.
  static ExportRecord record;
  return record;
}

ResourceHandle& module_shape_set_handle() { return module_export_record().shape_set; }

void shape_export_visit(std::uint32_t phase, ModuleSlot* slot, void* address, void* context) {
  ExportVisit(phase, slot, address, static_cast<ExportRecord*>(context)->shapes, kShapeRefPosition);
}

void script_export_visit(std::uint32_t phase, ModuleSlot* slot, void* address, void* context) {
  ExportVisit(phase, slot, address, static_cast<ExportRecord*>(context)->scripts, kTextEntryPosition);
}

void shape_set_visit(std::uint32_t phase, ModuleSlot* slot, void*, void* context) {
  // Phase 1 leaves the handle as it is; resolve() gives null once the slot is empty or its
  // generation has moved on.
  if (phase != 0) return;
  ResourceHandle handle = default_handle();
  modloader_walk_tree(&handle, slot, title_type_entry(kShapeSetPosition));
  static_cast<ExportRecord*>(context)->shape_set = handle;
}

}  // namespace title
