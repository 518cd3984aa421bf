// The C++ records of the loaded data, generated from data_schema.def. Consumers read named
// fields; the linker writes them through the registered descriptors (sizeof, offsetof).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_types.h"

namespace title {

// The renderer's cached point list of a shape (built after each link, freed with the shape).
struct ShapePointList;

// An array field: its first element and the element count, always one block of the object.
template <typename T>
struct DataArray {
  T* data;
  std::uint32_t count;

  T* begin() const { return data; }
  T* end() const { return data + count; }
  T& operator[](std::size_t i) const { return data[i]; }
  std::uint32_t size() const { return count; }
};
// The layout the linker writes for every array field.
struct ArrayMemory {
  void* data;
  std::uint32_t count;
};
static_assert(sizeof(DataArray<int>) == sizeof(ArrayMemory));
static_assert(offsetof(DataArray<int>, count) == offsetof(ArrayMemory, count));

namespace schema_types {
using prim_bool = bool;
using prim_int8 = std::int8_t;
using prim_int16 = std::int16_t;
using prim_int32 = std::int32_t;
using prim_int64 = std::int64_t;
using prim_uint8 = std::uint8_t;
using prim_uint16 = std::uint16_t;
using prim_uint32 = std::uint32_t;
using prim_uint64 = std::uint64_t;
using prim_float = float;
using prim_double = double;
using prim_string = const char*;
using prim_word = std::uint32_t;
}  // namespace schema_types

// Forward declarations of every record and enumeration.
#define DATA_ENUM_BEGIN(Name) enum class Name : std::int32_t;
#define DATA_RECORD_BEGIN(Name, construct, destroy) struct Name;
#include "foundation/datamodule/data_schema.def"

#define DATA_ENUM_BEGIN(Name) enum class Name : std::int32_t {
#define DATA_ENUMERATOR(Name, enumerator, value) enumerator = value,
#define DATA_ENUM_END(Name) };
#define DATA_RECORD_BEGIN(Name, construct, destroy) struct Name {
#define DATA_BASE(Name, Base) Base base;
#define DATA_VALUE(Name, member, Prim) schema_types::prim_##Prim member;
#define DATA_ENUM(Name, member, Enum) Enum member;
#define DATA_RECORD(Name, member, Record) Record member;
#define DATA_RECORD_ARRAY(Name, member, Record) DataArray<Record> member;
#define DATA_POINTER(Name, member, Record) Record* member;
#define DATA_POINTER_ARRAY(Name, member, Record) DataArray<Record*> member;
#define DATA_HANDLE(Name, member, Record) ResourceHandle member;
#define DATA_HIDDEN(Name, CppType, member) CppType member;
#define DATA_RECORD_END(Name) };
#include "foundation/datamodule/data_schema.def"

// Registered positions with a role (1-based among the title's types).
inline constexpr std::uint32_t kBuiltinTypeCount = 13;
inline constexpr std::uint32_t kTitleTypeCount = 24;
inline constexpr std::uint32_t kShapeRefPosition = 22;
inline constexpr std::uint32_t kShapeSetPosition = 23;
inline constexpr std::uint32_t kTextEntryPosition = 24;
inline constexpr std::uint32_t kShapeSetMemberCount = 12;

// The shape set's twelve handles in member order.
inline const ResourceHandle* shape_set_members(const ShapeSet& set) { return &set.mode_emblem_0; }
static_assert(offsetof(ShapeSet, grade_3) == 11 * sizeof(ResourceHandle));

// Descriptors of the schema, in registration order (13 built-ins, then the title's 24).
TypeDescriptor* const* schema_builtin_descriptors();
TypeDescriptor* const* schema_title_descriptors();

// Element callbacks of the schema (the built-ins use type_callback_nop and string_construct).
void type_callback_nop(void* array, std::uint32_t count);
void string_construct(void* array, std::uint32_t count);

// Renderer seams used by the shape callbacks and the export refresh. Until the renderer installs
// its routines the defaults do nothing; tests install recording versions.
using ShapePointsGetRoutine = void (*)(Shape* shape);
using PointListFreeRoutine = void (*)(ShapePointList* list);
void set_shape_point_routines(ShapePointsGetRoutine get, PointListFreeRoutine free_list);
void shape_points_get_seam(Shape* shape);
// Frees the shape's cached point list and clears the pointer; nothing for a null shape or an
// unbuilt list.
void shape_release_points(Shape* shape);

}  // namespace title
