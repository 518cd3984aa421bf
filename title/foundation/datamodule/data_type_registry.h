// The type registry (every type that loaded data may contain) and the loader's runtime type
// table built from it, with every declaration checked on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/datamodule/data_types.h"

namespace title {

inline constexpr std::uint32_t kTypeRegistryCapacity = 512;

struct TypeRegistry {
  std::uint32_t count = 0;
  TypeDescriptor* entries[kTypeRegistryCapacity] = {};
};

// Appends to the title's registry; past 512 the descriptor is dropped with a diagnostic.
void type_registry_add(TypeDescriptor* descriptor);
// The same for any registry (tests build their own).
void type_registry_add_to(TypeRegistry& registry, TypeDescriptor* descriptor);
// First call only: the 13 primitives in their fixed order.
void type_registry_add_builtins();
// First call only: the built-ins, then the title's 24 types in their fixed order.
void register_title_types();

// Reference-counted initialisation: 1 once a loader state exists, 0 when building it failed
// (every declaration fault has then been reported; a later call rebuilds and fails the same way).
int modloader_init();
// The loader state; null before a successful initialisation.
const LoaderState* modloader_state();
// Registers the title's types and builds the state from the title's registry; null on any fault.
LoaderState* modloader_build_state();

// Builds a state from any registry. Diagnostics are logged and, when `diagnostics` is given,
// also appended there. Null when any check failed (the descriptors' entries are then cleared).
LoaderState* loader_build_state_from(const TypeRegistry& registry,
                                     std::vector<std::string>* diagnostics = nullptr);
// Frees a state built by loader_build_state_from and clears its descriptors' entries.
void loader_free_state(LoaderState* state, const TypeRegistry& registry);

// First entry whose name equals `name` (registry order), or null.
const TypeEntry* type_table_find(const LoaderState* state, const char* name);
// First field of the type whose name equals `name`, or null.
const FieldRecord* type_find_field(const TypeEntry* type, const char* name);

// Letter or '_' first, then letters, digits and '_'; no "__" unless allowed. Null/empty: false.
bool identifier_is_valid(const char* text, bool allow_double_underscore);
bool char_is_identifier(char c);

// The title type at a 1-based position among the title's types (22 shape record, 23 shape set,
// 24 text entry); null before initialisation.
const TypeEntry* title_type_entry(std::uint32_t position);

// Routes the data module's diagnostics (declaration faults, start-up failures): each line is
// logged, and appended to the capture while one is installed (tests, the compiler).
void data_diagnostic(const std::string& line);
void set_data_diagnostic_capture(std::vector<std::string>* capture);

}  // namespace title
