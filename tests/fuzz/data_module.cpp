// Fuzz target of the data-module loader: every input is validated, then linked twice into a pool
// that already holds the shipped module; every handle is resolved and every array walked, so a
// value the linker let through that points outside its object shows up under ASan.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_image_format.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"
#include "tools/datac/datac_source.h"

namespace {

using namespace title;

// Volatile, so the compiler has to keep the reads whose sums and lengths end up here; without it
// the walk could be optimised away and ASan would have nothing to check.
volatile std::uint64_t g_sink;

// Compiled from the source folder on the first call and kept for the whole run, so later inputs
// pay nothing for it.
const std::vector<std::uint8_t>& ShippedImage() {
  static const std::vector<std::uint8_t> image = datac::CompileFolder(PRISMORA_DATA_SOURCE_DIR);
  return image;
}

// Reads all n bytes one by one. With n of 0 the loop never runs, so p may then be null.
void Touch(const void* p, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<const std::uint8_t*>(p)[i];
  g_sink = g_sink + sum;
}

// Reads every byte a consumer could reach from a value of the type.
void Walk(const TypeEntry* type, const char* at, int depth) {
  // Linked objects may point back at each other, so the depth limit is what ends a cycle. Null
  // pointers end here too, which lets callers pass them on unchecked.
  if (depth > 16 || at == nullptr) return;
  Touch(at, type->size);
  // A string value is itself a pointer to its text: the text is read up to its terminator, and a
  // null one is skipped.
  if (type->type_class() == kClassPrimitive && type->primitive_code() == kPrimString) {
    const char* s = *reinterpret_cast<const char* const*>(at);
    if (s != nullptr) g_sink = g_sink + std::strlen(s);
    return;
  }
  // Children lie inside the same object, each at its own offset from the start.
  for (std::uint32_t i = 0; i < type->child_count(); ++i) Walk(type->children[i].type, at + type->children[i].offset, depth + 1);
  for (std::uint32_t i = 0; i < type->field_count(); ++i) {
    const FieldRecord& f = type->fields[i];
    const char* p = at + OffsetOf(f.code_word);
    const std::uint32_t code = CodeOf(f.code_word);
    // Handles one element, whether a lone field or an array slot: pointers and handles are
    // followed first, inline values are walked where they lie, and a handle that resolves to
    // nothing is skipped.
    auto one = [&](const char* e) {
      if (code == kMemberPointer) {
        Walk(f.type, *reinterpret_cast<const char* const*>(e), depth + 1);
      } else if (code == kMemberHandle) {
        if (const void* r = reinterpret_cast<const ResourceHandle*>(e)->resolve()) Walk(f.type, static_cast<const char*>(r), depth + 1);
      } else if (code <= kMemberRecord && f.type != nullptr) {
        Walk(f.type, e, depth + 1);
      }
    };
    if (IsArray(f.code_word)) {
      const auto* a = reinterpret_cast<const ArrayMemory*>(p);
      // The stride is what one slot holds: a pointer, a handle or the whole value. Slot k starts
      // at data + k * elem.
      const std::size_t elem = code == kMemberPointer ? sizeof(void*) : code == kMemberHandle ? sizeof(ResourceHandle) : f.type->size;
      for (std::uint32_t k = 0; k < a->count; ++k) one(static_cast<const char*>(a->data) + k * elem);
    } else {
      one(p);
    }
  }
}

void WalkPool(const ModulePool* pool, const ExportRecord& exports) {
  for (std::uint32_t i = 0; i < pool->count; ++i) {
    const ModuleSlot* s = pool->sorted[i];
    if (s->object != nullptr) Walk(s->type, static_cast<const char*>(s->object), 0);
  }
  for (std::uint32_t i = 0; i < exports.shapes.size; ++i) {
    if (const auto* ref = exports.shapes.data[i].handle.resolve_as<ShapeRef>()) {
      Walk(title_type_entry(kShapeRefPosition), reinterpret_cast<const char*>(ref), 0);
    }
  }
  for (std::uint32_t i = 0; i < exports.scripts.size; ++i) {
    if (const auto* t = exports.scripts.data[i].handle.resolve_as<TextEntry>()) g_sink = g_sink + std::strlen(t->text);
  }
  if (const auto* set = exports.shape_set.resolve_as<ShapeSet>()) {
    // Zero bytes are read: only the resolving of each member is exercised.
    for (std::uint32_t i = 0; i < kShapeSetMemberCount; ++i) Touch(shape_set_members(*set)[i].resolve(), 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = modloader_init() == 1;
  if (!ready) return 0;
  const std::vector<std::uint8_t>& shipped = ShippedImage();
  // A copy, so reads past the input's end are caught even for empty inputs.
  std::vector<std::uint8_t> input(data, data + size);
  ImageReader reader{input.data(), input.data(), input.data() + input.size()};
  std::string fault;
  // The verdict is not used: the image goes on to the loads below either way.
  modloader_validate_image(reader, &fault);

  ExportRecord exports;
  ModulePool* pool = modloader_create_pool(modloader_state(), kModulePoolCapacity, &exports);
  LinkReport report{[](const char*, void*) {}, nullptr};
  // The shipped module goes in first, so the input links against a filled pool. Each returned
  // record is freed at once; the walks use only the pool and the exports.
  modloader_free_record(modloader_load(pool, shipped.data(), shipped.size(), &report));
  modloader_free_record(modloader_load(pool, input.data(), input.size(), &report));
  WalkPool(pool, exports);
  // The same image again, so the linker also meets a module whose contents were just offered to
  // this pool.
  modloader_free_record(modloader_load(pool, input.data(), input.size(), &report));
  WalkPool(pool, exports);
  modloader_destroy_pool(pool);
  return 0;
}
