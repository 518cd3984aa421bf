// The program's side of the data-module contract: type descriptors (declared once per type in
// data_schema.def), the runtime type table built from them, and the member codes both use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace title {

struct TypeEntry;
struct TypeDescriptor;
struct ModuleSlot;

// Element callbacks: (array address, element count). Each element whose address is not null is
// handled; the linker calls them on freshly zeroed memory.
using ConstructRoutine = void (*)(void* array, std::uint32_t count);
using DestroyRoutine = void (*)(void* array, std::uint32_t count);
// Visit routine of a type: (phase 0 = just linked / 1 = about to be unloaded, slot, object
// address, the pool's context).
using VisitRoutine = void (*)(std::uint32_t phase, ModuleSlot* slot, void* address, void* context);

// Member codes of a descriptor's member table.
enum MemberCode : std::uint32_t {
  kMemberPrimitive = 0,   // value of a primitive type
  kMemberEnum = 1,        // value of an enumeration
  kMemberFlags = 2,       // value of a flag set: type = storage, value_type = the flag set
  kMemberRecord = 3,      // embedded record value
  kMemberPointer = 4,     // pointer to a record
  kMemberHandle = 5,      // ResourceHandle to a record
  kMemberEnumerator = 6,  // enumerator (name and value only)
  kMemberIgnored = 7,
  kMemberValueOfType = 8,   // rewritten to 0..3 after the class of the type (3 when null)
  kMemberEnumValue = 9,     // rewritten to 6; makes the type an enumeration
  kMemberFlagValue = 10,    // rewritten to 6; makes the type a flag set
  kMemberPrimitiveDecl = 11,  // value = primitive code 1..13; makes the type a primitive
  kMemberChild = 12,        // base or embedded record at the member's offset
  kMemberVisit = 13,        // visit routine of the type
  kMemberIgnored14 = 14,
  kMemberIgnored15 = 15,
  kMemberFlagStorage = 16,  // storage type of a flag set (an integer primitive)
  kMemberEnd = 17,
};

// Classes of a type, also the kinds of the image's type table.
enum TypeClass : std::uint32_t {
  kClassPrimitive = 0,
  kClassEnum = 1,
  kClassFlags = 2,
  kClassRecord = 3,
};

// Primitive codes: in the image 32-bit words (64-bit for 5, 9, 11); in memory as named.
enum PrimitiveCode : std::uint32_t {
  kPrimBool = 1,    // 8-bit, 1 when the word is not 0
  kPrimInt8 = 2,
  kPrimInt16 = 3,
  kPrimInt32 = 4,
  kPrimInt64 = 5,
  kPrimUInt8 = 6,
  kPrimUInt16 = 7,
  kPrimUInt32 = 8,
  kPrimUInt64 = 9,
  kPrimFloat = 10,
  kPrimDouble = 11,
  kPrimString = 12,  // in the image an offset into the object's string area
  kPrimWord = 13,    // a plain 32-bit word
};

// Code word: bits 8..31 the byte offset in an instance, bit 7 the array flag, bits 0..6 the code.
constexpr std::uint32_t kCodeMask = 0x7Fu;
constexpr std::uint32_t kArrayFlag = 0x80u;
constexpr std::uint32_t MakeCodeWord(std::uint32_t code, std::size_t offset, bool array = false) {
  return (static_cast<std::uint32_t>(offset) << 8) | (array ? kArrayFlag : 0u) | code;
}
constexpr std::uint32_t CodeOf(std::uint32_t word) { return word & kCodeMask; }
constexpr bool IsArray(std::uint32_t word) { return (word & kArrayFlag) != 0; }
constexpr std::uint32_t OffsetOf(std::uint32_t word) { return word >> 8; }

// One member of a descriptor's member table; the table ends with a kMemberEnd member.
struct TypeMember {
  const char* name;            // may be null; the default string stands in, in diagnostics
  const TypeDescriptor* type;  // the member's type, or null
  std::uint32_t value;         // enumerator or flag value, primitive code
  std::uint32_t code_word;
  std::uint32_t line;          // source line, for diagnostics
  const TypeDescriptor* value_type = nullptr;  // code 2: the flag set's descriptor
  VisitRoutine visit = nullptr;                // code 13: the visit routine
};

// A static record of the program, one per type that loaded data may contain.
struct TypeDescriptor {
  TypeEntry* entry;  // set by loader initialisation; must be null when that runs
  const char* name;
  std::uint32_t size;
  const TypeMember* members;
  std::uint32_t layout;  // lowest byte: alignment of an instance
  ConstructRoutine construct;
  DestroyRoutine destroy;
  const char* file;
  std::uint32_t line;
  std::uint32_t type_class;  // written by loader initialisation
};

struct ChildRecord {
  const TypeEntry* type;
  std::uint32_t offset;
};

struct FieldRecord {
  const char* name;
  const TypeEntry* type;  // declared type; null for enumerators
  std::uint32_t value;    // the member's value word
  std::uint32_t code_word;  // after the rewrites of codes 8, 9 and 10
  const TypeEntry* flag_set = nullptr;  // code 2: the flag set's entry
};

// The runtime record of one registered type.
struct TypeEntry {
  const char* name;
  std::uint32_t size;
  const ChildRecord* children;
  const FieldRecord* fields;
  std::uint16_t counts;  // bits 4..15 fields, bits 0..3 children
  std::uint16_t kind;    // bits 13..15 class, bits 8..12 primitive code, bits 0..7 alignment
  ConstructRoutine construct;
  VisitRoutine visit;
  DestroyRoutine destroy;

  std::uint32_t type_class() const { return kind >> 13; }
  std::uint32_t primitive_code() const { return (kind >> 8) & 0x1Fu; }
  std::uint32_t alignment() const { return kind & 0xFFu; }
  std::uint32_t child_count() const { return counts & 0xFu; }
  std::uint32_t field_count() const { return counts >> 4; }
};

// Built once by the first successful loader initialisation and never freed.
struct LoaderState {
  std::uint32_t type_count;
  TypeEntry* types;
  std::uint32_t child_count;
  ChildRecord* children;
  std::uint32_t field_count;
  FieldRecord* fields;
};

}  // namespace title
