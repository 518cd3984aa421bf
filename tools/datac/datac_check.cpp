// Links an image the way the program does and lists the result.
#include "tools/datac/datac_check.h"

#include <fmt/format.h>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"

namespace datac {

using namespace title;

namespace {

// Takes the name from the registered descriptor, so the listing follows the type table. An
// unregistered type or an index past its fields gives "?".
const char* ShapeSetMemberName(std::uint32_t i) {
  const TypeEntry* set = title_type_entry(kShapeSetPosition);
  return set != nullptr && i < set->field_count() ? set->fields[i].name : "?";
}

}  // namespace

CheckResult CheckImage(const std::vector<std::uint8_t>& image, const std::string& name) {
  CheckResult result;
  if (modloader_init() == 0) {
    // ok is still false here, so the caller sees a failed check with this one line.
    result.lines.push_back("schema: the program's type table failed to build");
    return result;
  }
  ExportRecord exports;
  ModulePool* pool = modloader_create_pool(modloader_state(), kModulePoolCapacity, &exports);
  std::vector<std::string> reports;
  // The lambda captures nothing and reaches the vector through ctx, so reports has to outlive the
  // load. Each text is copied into a string.
  LinkReport report{[](const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); },
                    &reports};
  ModuleRecord* record = modloader_load(pool, image.data(), image.size(), &report);
  result.lines.push_back(fmt::format("image: {} ({} bytes)", name, image.size()));
  bool ok = record != nullptr;
  for (const std::string& r : reports) result.lines.push_back("report: " + r);
  // A loaded record is not enough: a single report fails the check.
  ok = ok && reports.empty();
  if (record != nullptr) {
    result.lines.push_back(fmt::format("symbols: {} (pool {} of {})", record->symbol_count, pool->count, pool->capacity));
    for (std::uint32_t i = 0; i < exports.shapes.size; ++i) {
      const ExportEntry& e = exports.shapes.data[i];
      const auto* ref = e.handle.resolve_as<ShapeRef>();
      // Two steps must both succeed: the export's handle to its ShapeRef, and that record's own
      // handle to the shape.
      const bool shape = ref != nullptr && ref->shape.resolve() != nullptr;
      result.lines.push_back(fmt::format("export: {} -> {}", *static_cast<const char* const*>(e.record),
                                         shape ? "shape resolves" : "SHAPE DOES NOT RESOLVE"));
      ok = ok && shape;
    }
    for (std::uint32_t i = 0; i < exports.scripts.size; ++i) {
      const ExportEntry& e = exports.scripts.data[i];
      result.lines.push_back(fmt::format("script: key {} -> {}", *static_cast<const std::uint32_t*>(e.record),
                                         e.handle.resolve() != nullptr ? "resolves" : "DOES NOT RESOLVE"));
    }
    const auto* set = exports.shape_set.resolve_as<ShapeSet>();
    result.lines.push_back(fmt::format("shape set: {}", set != nullptr ? "resolves" : "MISSING"));
    ok = ok && set != nullptr;
    // The null test sits in the loop condition, so a missing set lists no members; ok is already
    // false then.
    for (std::uint32_t i = 0; set != nullptr && i < kShapeSetMemberCount; ++i) {
      const bool resolves = shape_set_members(*set)[i].resolve() != nullptr;
      result.lines.push_back(fmt::format("  {}: {}", ShapeSetMemberName(i), resolves ? "resolves" : "DOES NOT RESOLVE"));
      ok = ok && resolves;
    }
  }
  // Comes after the last resolve, since the handles are read while the record is loaded. The lines
  // are strings of their own and outlive both.
  modloader_free_record(record);
  modloader_destroy_pool(pool);
  result.ok = ok;
  return result;
}

}  // namespace datac
