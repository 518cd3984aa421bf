// Type registry and loader initialisation: classification, the runtime type table and the
// declaration checks. Every fault is reported before initialisation gives up, so one run shows
// them all.
#include "foundation/datamodule/data_type_registry.h"

#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/diag.h"

namespace title {

namespace {

// Borrowed, not owned: an installed vector must stay alive until the capture is replaced or set to
// null.
std::vector<std::string>* g_capture = nullptr;

TypeRegistry g_registry;
// Both flags are set before anything is added and never go back, so a later start-up after a
// failed build finds the registry filled once, not twice.
bool g_builtins_registered = false;
bool g_title_types_registered = false;
LoaderState* g_state = nullptr;
// Stays 0 after a failed build, which is what lets the next modloader_init try again.
std::uint32_t g_init_count = 0;

// The state's storage: one allocation holding the header and its three arrays.
struct LoaderStateStorage : LoaderState {
  std::vector<TypeEntry> type_storage;
  std::vector<ChildRecord> child_storage;
  std::vector<FieldRecord> field_storage;
};

// fmt rejects a null C string, so each descriptor or member name passes through here before it is
// formatted.
const char* NameOr(const char* name) { return name != nullptr ? name : kDefaultString; }

// Diagnostic helpers: the descriptor's file and line, the type name, and for a member its line
// and name.
class Checker {
 public:
  explicit Checker(std::vector<std::string>* out) : out_(out) {}

  void Type(const TypeDescriptor& d, const std::string& what) {
    Emit(fmt::format("{}:{}: type '{}': {}", NameOr(d.file), d.line, NameOr(d.name), what));
  }
  void Member(const TypeDescriptor& d, const TypeMember& m, const std::string& what) {
    Emit(fmt::format("{}:{}: type '{}' member '{}': {}", NameOr(d.file), m.line, NameOr(d.name),
                     NameOr(m.name), what));
  }
  bool failed() const { return failed_; }

 private:
  // Marks the run as failed without stopping it, so checking goes on after a fault. The caller's
  // vector is skipped when it is also the installed capture, since data_diagnostic has already
  // appended the line there.
  void Emit(const std::string& line) {
    failed_ = true;
    data_diagnostic(line);
    if (out_ != nullptr && out_ != g_capture) out_->push_back(line);
  }
  std::vector<std::string>* out_;
  bool failed_ = false;
};

// The code a member counts as after the rewrites of codes 8, 9 and 10.
std::uint32_t EffectiveCode(const TypeMember& m) {
  const std::uint32_t code = CodeOf(m.code_word);
  if (code == kMemberValueOfType) return m.type != nullptr ? m.type->type_class : kClassRecord;
  if (code == kMemberEnumValue || code == kMemberFlagValue) return kMemberEnumerator;
  return code;
}

// A primitive descriptor's own code (low 5 bits of its code 11 member), else 0.
std::uint32_t DescriptorPrimitiveCode(const TypeDescriptor* d) {
  if (d == nullptr || d->members == nullptr) return 0;
  for (const TypeMember* m = d->members; CodeOf(m->code_word) != kMemberEnd; ++m) {
    if (CodeOf(m->code_word) == kMemberPrimitiveDecl) return m->value & 0x1Fu;
  }
  return 0;
}

// Leans on the order of the codes: 2 to 9 are the integers, so bool (1), float, double, string and
// word fall outside.
bool IsIntegerCode(std::uint32_t code) { return code >= kPrimInt8 && code <= kPrimUInt64; }

// Step 2: the class of every descriptor; a mixture of kinds is a fault.
void Classify(const TypeRegistry& reg, Checker& check) {
  for (std::uint32_t i = 0; i < reg.count; ++i) {
    TypeDescriptor& d = *reg.entries[i];
    bool prim = false, enums = false, flags = false, plain = false;
    for (const TypeMember* m = d.members; m != nullptr && CodeOf(m->code_word) != kMemberEnd; ++m) {
      switch (CodeOf(m->code_word)) {
        case kMemberPrimitiveDecl: prim = true; break;
        case kMemberEnumValue: enums = true; break;
        case kMemberFlagValue:
        case kMemberFlagStorage: flags = true; break;
        // Codes 6, 7, 14 and 15 are left out, so they neither decide a class nor cause a mixture.
        case 0: case 1: case 2: case 3: case 4: case 5: case 8: case 12: case 13:
          plain = true;
          break;
        default: break;
      }
    }
    if (prim && !enums && !flags && !plain) {
      d.type_class = kClassPrimitive;
    } else if (enums && !prim && !flags && !plain) {
      d.type_class = kClassEnum;
    } else if (flags && !prim && !enums && !plain) {
      d.type_class = kClassFlags;
    } else if (!prim && !enums && !flags) {
      d.type_class = kClassRecord;
    } else {
      // The descriptor keeps whatever class it had, and the later steps still run on it to collect
      // further faults.
      check.Type(d, "mixes primitive, enumeration, flag and record members");
    }
  }
}

// Takes the rewritten code, not the one in the member. A code 8 field always agrees with a
// primitive, enumeration or record type, so those mismatches can only come from a code written out
// directly.
void CheckField(const TypeDescriptor& d, const TypeMember& m, std::uint32_t code,
                Checker& check) {
  if (!identifier_is_valid(m.name, false)) check.Member(d, m, "member name is not an identifier");
  if (code == kMemberEnumerator) {
    if (m.type != nullptr) check.Member(d, m, "an enumerator has a type");
    return;
  }
  if (m.type == nullptr) {
    check.Member(d, m, "field has no type");
    return;
  }
  const std::uint32_t cls = m.type->type_class;
  switch (code) {
    case kMemberPrimitive:
      if (cls != kClassPrimitive) check.Member(d, m, "value field of a type that is not a primitive");
      break;
    case kMemberEnum:
      if (cls != kClassEnum) check.Member(d, m, "enumeration field of a type that is not an enumeration");
      break;
    case kMemberFlags:
      // A code 8 member that names a flag set also ends here: it is rewritten to 2 while its type
      // is the set itself, whereas code 2 needs the storage in type and the set in value_type.
      if (cls == kClassFlags) {
        check.Member(d, m, "flag field's storage type is itself a flag set");
      } else if (cls == kClassEnum || cls == kClassRecord) {
        check.Member(d, m, "flag field's storage type is not a primitive");
      }
      if (m.value_type == nullptr) {
        check.Member(d, m, "flag field names no flag set");
      } else if (m.value_type->type_class != kClassFlags) {
        check.Member(d, m, "flag field's flag set is not a flag set");
      } else if (m.value_type->entry != nullptr &&
                 m.value_type->entry->primitive_code() != DescriptorPrimitiveCode(m.type)) {
        check.Member(d, m, "flag field's storage differs from its flag set's storage");
      }
      break;
    default:  // record, pointer, handle
      if (cls != kClassRecord) check.Member(d, m, "record, pointer or handle field of a type that is not a record");
      break;
  }
}

}  // namespace

void data_diagnostic(const std::string& line) {
  // The line goes in as an argument, not as the format, so a percent sign in a name prints as it
  // is. The log cuts long lines at 511 characters; the capture receives the full text.
  diag_printf("%s", line.c_str());
  if (g_capture != nullptr) g_capture->push_back(line);
}

void set_data_diagnostic_capture(std::vector<std::string>* capture) { g_capture = capture; }

void type_registry_add_to(TypeRegistry& registry, TypeDescriptor* descriptor) {
  if (registry.count >= kTypeRegistryCapacity) {
    data_diagnostic(fmt::format("{}:{}: type '{}': the type registry is full ({} types); dropped",
                                NameOr(descriptor->file), descriptor->line, NameOr(descriptor->name),
                                kTypeRegistryCapacity));
    return;
  }
  registry.entries[registry.count++] = descriptor;
}

void type_registry_add(TypeDescriptor* descriptor) { type_registry_add_to(g_registry, descriptor); }

void type_registry_add_builtins() {
  if (g_builtins_registered) return;
  g_builtins_registered = true;
  // The built-ins go in ahead of the title's types, since register_title_types calls this before
  // adding its own.
  TypeDescriptor* const* builtins = schema_builtin_descriptors();
  for (std::uint32_t i = 0; i < kBuiltinTypeCount; ++i) type_registry_add(builtins[i]);
}

void register_title_types() {
  if (g_title_types_registered) return;
  g_title_types_registered = true;
  type_registry_add_builtins();
  TypeDescriptor* const* types = schema_title_descriptors();
  for (std::uint32_t i = 0; i < kTitleTypeCount; ++i) type_registry_add(types[i]);
}

int modloader_init() {
  // Further calls only raise the count and share the existing state, so the descriptors are bound
  // once.
  if (g_init_count > 0) {
    ++g_init_count;
    return 1;
  }
  g_state = modloader_build_state();
  if (g_state == nullptr) return 0;
  g_init_count = 1;
  return 1;
}

const LoaderState* modloader_state() { return g_state; }

LoaderState* modloader_build_state() {
  register_title_types();
  return loader_build_state_from(g_registry, nullptr);
}

LoaderState* loader_build_state_from(const TypeRegistry& reg, std::vector<std::string>* out) {
  Checker check(out);

  // 2. Classification.
  Classify(reg, check);

  // 3. Count fields and children (code 8 counts after its rewrite).
  std::size_t fields = 0, children = 0;
  for (std::uint32_t i = 0; i < reg.count; ++i) {
    for (const TypeMember* m = reg.entries[i]->members; m != nullptr && CodeOf(m->code_word) != kMemberEnd; ++m) {
      const std::uint32_t code = EffectiveCode(*m);
      // These two tests must select the same members as step 7, which writes into the arrays
      // without a bounds check.
      if (code <= kMemberEnumerator) ++fields;
      if (code == kMemberChild) ++children;
    }
  }

  // 4. One block for the state and its arrays.
  auto state = std::make_unique<LoaderStateStorage>();
  // The vectors are never resized after this, so the raw pointers taken from them, and the entry
  // addresses given to descriptors, stay valid for the life of the state.
  state->type_storage.resize(reg.count);
  state->child_storage.resize(children);
  state->field_storage.resize(fields);
  state->type_count = reg.count;
  state->types = state->type_storage.data();
  state->child_count = static_cast<std::uint32_t>(children);
  state->children = state->child_storage.data();
  state->field_count = static_cast<std::uint32_t>(fields);
  state->fields = state->field_storage.data();

  // 5. Bind each descriptor to its entry; a set entry means a second registration.
  for (std::uint32_t i = 0; i < reg.count; ++i) {
    TypeDescriptor& d = *reg.entries[i];
    // Also fires when an earlier state built from the same descriptors is still alive;
    // loader_free_state must clear their entries before another build.
    if (d.entry != nullptr) check.Type(d, "registered twice (its entry is already set)");
    d.entry = &state->types[i];
  }

  // 6. Fill the entries from their descriptors.
  for (std::uint32_t i = 0; i < reg.count; ++i) {
    const TypeDescriptor& d = *reg.entries[i];
    TypeEntry& e = state->types[i];
    std::uint32_t prim = 0;
    if (d.type_class == kClassPrimitive) {
      prim = DescriptorPrimitiveCode(&d);
      if (prim == 0) check.Type(d, "primitive without a primitive code");
    } else if (d.type_class == kClassFlags) {
      const TypeDescriptor* storage = nullptr;
      // No null test on the members is needed: a descriptor without any was classed as a record.
      // If several storage members exist, the last one counts.
      for (const TypeMember* m = d.members; CodeOf(m->code_word) != kMemberEnd; ++m) {
        if (CodeOf(m->code_word) == kMemberFlagStorage) storage = m->type;
      }
      const std::uint32_t code = DescriptorPrimitiveCode(storage);
      if (storage == nullptr || code == 0) {
        check.Type(d, "flag set without an integer storage type");
      } else if (!IsIntegerCode(code)) {
        check.Type(d, "flag set storage is not an integer primitive");
      } else {
        prim = code;
      }
    }
    // Packs the kind word: a flag set (class 2) with 32-bit unsigned storage (code 8) and
    // alignment 4 gives 0x4000 | 0x0800 | 0x04 = 0x4804. Children, fields, counts and the visit
    // routine stay empty until step 7.
    e = TypeEntry{d.name, d.size, nullptr, nullptr, 0,
                  static_cast<std::uint16_t>((d.type_class << 13) | (prim << 8) | (d.layout & 0xFFu)),
                  d.construct, nullptr, d.destroy};
  }

  // 7. Names, children, fields and their checks.
  std::size_t next_child = 0, next_field = 0;
  for (std::uint32_t i = 0; i < reg.count; ++i) {
    const TypeDescriptor& d = *reg.entries[i];
    TypeEntry& e = state->types[i];
    if (!identifier_is_valid(d.name, false)) check.Type(d, "type name is not an identifier");
    const std::size_t first_child = next_child, first_field = next_field;
    for (const TypeMember* m = d.members; m != nullptr && CodeOf(m->code_word) != kMemberEnd; ++m) {
      const std::uint32_t code = EffectiveCode(*m);
      if (code == kMemberChild) {
        // Every registered descriptor has its entry by now, so a type may refer to one registered
        // after it; a null entry here means it was never added.
        const TypeEntry* child = m->type != nullptr ? m->type->entry : nullptr;
        if (child == nullptr) {
          check.Member(d, *m, "child type is not registered");
        } else if (m->type->type_class != kClassRecord) {
          check.Member(d, *m, "child type is not a record");
        }
        // Stored even after a fault, which keeps the position in step with the count from step 3;
        // a faulty state is discarded at the end.
        state->children[next_child++] = ChildRecord{child, OffsetOf(m->code_word)};
      } else if (code == kMemberVisit) {
        e.visit = m->visit;
      } else if (code <= kMemberEnumerator) {
        CheckField(d, *m, code, check);
        // Only the low seven bits change; the offset and array flag stay. An enumeration array at
        // offset 16 goes from 0x1088 to 0x1081.
        const std::uint32_t word = (m->code_word & ~kCodeMask) | code;
        // The search starts at this type's first field, so different types may share field names
        // and offsets.
        for (std::size_t k = first_field; k < next_field; ++k) {
          const FieldRecord& earlier = state->fields[k];
          if (m->name != nullptr && earlier.name != nullptr && std::strcmp(m->name, earlier.name) == 0) {
            check.Member(d, *m, "field name used twice");
            check.Type(d, fmt::format("first field named '{}' is here", earlier.name));
          }
          // Enumerators occupy no place in an instance, so earlier ones are not compared by
          // offset.
          if (CodeOf(earlier.code_word) < kMemberEnumerator &&
              OffsetOf(earlier.code_word) == OffsetOf(word)) {
            check.Member(d, *m, fmt::format("field at the offset of '{}'", NameOr(earlier.name)));
            check.Type(d, fmt::format("field '{}' is at offset {}", NameOr(earlier.name), OffsetOf(word)));
          }
        }
        state->fields[next_field++] = FieldRecord{
            m->name, m->type != nullptr ? m->type->entry : nullptr, m->value, word,
            (code == kMemberFlags && m->value_type != nullptr) ? m->value_type->entry : nullptr};
      }
    }
    const std::size_t nchildren = next_child - first_child, nfields = next_field - first_field;
    if (nchildren > 15) check.Type(d, "more than 15 base or embedded records");
    if (nfields > 4095) check.Type(d, "more than 4095 fields");
    // A type with none gets null, since the position would otherwise be that of a later type's
    // records or the end of the array.
    e.children = nchildren != 0 ? &state->children[first_child] : nullptr;
    e.fields = nfields != 0 ? &state->fields[first_field] : nullptr;
    // Five fields and two children give (5 << 4) | 2 = 82. The limits checked above are the
    // largest values these 12 and 4 bits can hold.
    e.counts = static_cast<std::uint16_t>(((nfields & 0xFFFu) << 4) | (nchildren & 0xFu));
  }

  // 8. Any fault fails the whole initialisation.
  if (check.failed()) {
    // The state is destroyed on return, so entries left set would dangle and make the next build
    // report every type as registered twice.
    for (std::uint32_t i = 0; i < reg.count; ++i) reg.entries[i]->entry = nullptr;
    return nullptr;
  }
  return state.release();
}

void loader_free_state(LoaderState* state, const TypeRegistry& registry) {
  if (state == nullptr) return;
  for (std::uint32_t i = 0; i < registry.count; ++i) {
    // Only entries that point into this state's table are cleared; a descriptor bound to another
    // state keeps its own.
    if (registry.entries[i]->entry >= state->types &&
        registry.entries[i]->entry < state->types + state->type_count) {
      registry.entries[i]->entry = nullptr;
    }
  }
  // LoaderState has no virtual destructor, so the cast back to the type that was allocated is
  // needed to release the three vectors.
  delete static_cast<LoaderStateStorage*>(state);
}

const TypeEntry* type_table_find(const LoaderState* state, const char* name) {
  if (state == nullptr || name == nullptr) return nullptr;
  for (std::uint32_t i = 0; i < state->type_count; ++i) {
    if (state->types[i].name != nullptr && std::strcmp(state->types[i].name, name) == 0) {
      return &state->types[i];
    }
  }
  return nullptr;
}

const FieldRecord* type_find_field(const TypeEntry* type, const char* name) {
  if (type == nullptr || name == nullptr) return nullptr;
  // Looks at the type's own fields only; those of its child records are not searched.
  for (std::uint32_t i = 0; i < type->field_count(); ++i) {
    if (type->fields[i].name != nullptr && std::strcmp(type->fields[i].name, name) == 0) {
      return &type->fields[i];
    }
  }
  return nullptr;
}

bool char_is_identifier(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Starting at index 1 lets each character be compared with the one before: "a_b" passes, "a__b"
// fails at index 2 unless double underscores are allowed, and "9a" fails on its first character.
bool identifier_is_valid(const char* text, bool allow_double_underscore) {
  if (text == nullptr || text[0] == '\0') return false;
  const char first = text[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
  for (std::size_t i = 1; text[i] != '\0'; ++i) {
    if (!char_is_identifier(text[i])) return false;
    if (!allow_double_underscore && text[i] == '_' && text[i - 1] == '_') return false;
  }
  return true;
}

const TypeEntry* title_type_entry(std::uint32_t position) {
  // Positions start at 1, so 0 is refused before the subtraction could wrap, and the last accepted
  // position reads the last descriptor.
  if (position == 0 || position > kTitleTypeCount) return nullptr;
  return schema_title_descriptors()[position - 1]->entry;
}

}  // namespace title
