// The registered descriptors of the schema and the element callbacks of its types.
#include "foundation/datamodule/data_schema.h"

#include <bit>
#include <iterator>

#include "foundation/datamodule/data_constants.h"

namespace title {

// ---- Element callbacks ----

void type_callback_nop(void*, std::uint32_t) {}

// Points each element at the one shared default string, which the elements do not own. A null
// array is skipped by the loop condition.
void string_construct(void* array, std::uint32_t count) {
  auto* p = static_cast<const char**>(array);
  for (std::uint32_t i = 0; p != nullptr && i < count; ++i) p[i] = kDefaultString;
}

namespace {

// Runs fn on each element of a typed array (the callbacks' common loop).
template <typename T, typename Fn>
void for_each_element(void* array, std::uint32_t count, Fn fn) {
  // The step between elements is sizeof(T), so T must be the type the descriptor was registered
  // with. A null array does nothing, even with a nonzero count.
  auto* p = static_cast<T*>(array);
  if (p == nullptr) return;
  for (std::uint32_t i = 0; i < count; ++i) fn(p[i]);
}

// Clears four bytes per element, so it suits only types made of one 32-bit word.
void word_zero_construct(void* array, std::uint32_t count) {
  for_each_element<std::uint32_t>(array, count, [](std::uint32_t& w) { w = 0; });
}

void shape_construct(void* array, std::uint32_t count) {
  for_each_element<Shape>(array, count, [](Shape& s) {
    // The clear comes first because it would wipe the factor. It also overwrites point_list
    // without freeing it, so this must run on fresh memory and not on a shape with a built list.
    s = Shape{};
    s.cap_factor = kDefaultShapeScale;
  });
}

// Both routines are null until set_shape_point_routines installs them, and their callers test for
// that.
PointListFreeRoutine g_point_list_free = nullptr;
ShapePointsGetRoutine g_shape_points_get = nullptr;

// Gives back only the cached point lists; the memory of the shapes themselves belongs to the
// caller.
void shape_destroy(void* array, std::uint32_t count) {
  for_each_element<Shape>(array, count, [](Shape& s) { shape_release_points(&s); });
}

void record_c_construct(void* array, std::uint32_t count) {
  for_each_element<Vec3>(array, count, [](Vec3& v) {
    static_assert(sizeof(float) == sizeof(kRecordWordC));
    // Copies the bit pattern without converting the number: a word 0x3F800000 would become 1.0,
    // not 1065353216.0. Only x is written here.
    v.x = std::bit_cast<float>(kRecordWordC);
  });
}

// `auto Kind` lets one template take both ElementKind and TransformKind values. T needs a base
// with a kind field of the matching enumeration.
template <typename T, auto Kind>
void tagged_construct(void* array, std::uint32_t count) {
  for_each_element<T>(array, count, [](T& e) {
    e = T{};
    // Set after the clear, which would otherwise erase the tag.
    e.base.kind = Kind;
  });
}

// Elements: edge list, arc, instance, group. Transforms: scale, rotate, axis rotate, translate.
constexpr auto tagged_construct_1 = tagged_construct<EdgeListElement, ElementKind::edges>;
constexpr auto tagged_construct_2b = tagged_construct<ArcElement, ElementKind::arc>;
constexpr auto tagged_construct_3z = tagged_construct<InstanceElement, ElementKind::instance>;
constexpr auto tagged_construct_4z = tagged_construct<GroupElement, ElementKind::group>;
constexpr auto tagged_construct_1z = tagged_construct<ScaleTransform, TransformKind::scale>;
constexpr auto tagged_construct_2 = tagged_construct<RotateTransform, TransformKind::rotate>;
constexpr auto tagged_construct_3 = tagged_construct<AxisRotateTransform, TransformKind::axis_rotate>;
constexpr auto tagged_construct_4 = tagged_construct<TranslateTransform, TransformKind::translate>;

// Only the name gets a value; the other fields of the colour are not touched.
void named_record_construct(void* array, std::uint32_t count) {
  for_each_element<ShapeColour>(array, count, [](ShapeColour& c) { c.name = kDefaultString; });
}

void named_pair_construct(void* array, std::uint32_t count) {
  for_each_element<ShapeOutline>(array, count, [](ShapeOutline& o) {
    o.name = kDefaultString;
    // With a null pointer and a count of 0, begin() equals end(), so a loop over an outline
    // without elements runs zero times.
    o.elements = {nullptr, 0};
  });
}

void text_entry_construct(void* array, std::uint32_t count) {
  for_each_element<TextEntry>(array, count, [](TextEntry& t) { t.text = kDefaultString; });
}

void shape_ref_construct(void* array, std::uint32_t count) {
  for_each_element<ShapeRef>(array, count, [](ShapeRef& r) {
    r.name = kDefaultString;
    // The handle gets the pool's default value, so resolving it before the linker fills it does
    // not read stray bits.
    r.shape = default_handle();
  });
}

void shape_set_construct(void* array, std::uint32_t count) {
  for_each_element<ShapeSet>(array, count, [](ShapeSet& set) {
    // The accessor offers only a const view. Casting that away is valid because the set itself is
    // not const, and the twelve handles are then written as one array, h[0] to h[11].
    auto* h = const_cast<ResourceHandle*>(shape_set_members(set));
    for (std::uint32_t i = 0; i < kShapeSetMemberCount; ++i) h[i] = default_handle();
  });
}

}  // namespace

void shape_release_points(Shape* shape) {
  if (shape == nullptr) return;
  if (g_point_list_free != nullptr && shape->point_list != nullptr) {
    g_point_list_free(shape->point_list);
  }
  // Cleared so a second release of the same record cannot free the list again.
  shape->point_list = nullptr;
}

// Replaces both routines together. Lists built by the old pair should be released first, since
// later releases go to the new free routine.
void set_shape_point_routines(ShapePointsGetRoutine get, PointListFreeRoutine free_list) {
  g_shape_points_get = get;
  g_point_list_free = free_list;
}

// Hands the pointer on without a null test, unlike shape_release_points, so the installed routine
// must cope with what its callers resolve.
void shape_points_get_seam(Shape* shape) {
  if (g_shape_points_get != nullptr) g_shape_points_get(shape);
}

// ---- Descriptors ----

namespace schema {

// Stored beside __LINE__, which takes the line of the macro's use in the .def file, so each
// descriptor and member row leads back to its schema entry.
constexpr const char* kSchemaFile = "title/foundation/datamodule/data_schema.def";

// The .def file is included once per pass with different macros. This pass only declares, so later
// tables can refer to types in any order, and `extern` gives the const arrays the external linkage
// that a forward declaration needs.
#define DATA_PRIMITIVE(Name, CppType, code) \
  extern TypeDescriptor desc_##Name;        \
  extern const TypeMember members_##Name[];
#define DATA_ENUM_BEGIN(Name)        \
  extern TypeDescriptor desc_##Name; \
  extern const TypeMember members_##Name[];
#define DATA_RECORD_BEGIN(Name, construct, destroy) \
  extern TypeDescriptor desc_##Name;                \
  extern const TypeMember members_##Name[];
#include "foundation/datamodule/data_schema.def"

// Second pass: one descriptor per type, with size and alignment taken from the compiler. Among
// primitives only the string gets a real constructor; a float or integer element is left unset by
// its callback.
#define DATA_PRIMITIVE(Name, CppType, code)                                                   \
  TypeDescriptor desc_##Name = {nullptr, #Name, sizeof(CppType), members_##Name,               \
                                alignof(CppType),                                              \
                                (code) == kPrimString ? string_construct : type_callback_nop,  \
                                type_callback_nop, kSchemaFile, __LINE__, 0};
// Enumerations are declared over std::int32_t, so size and alignment are those of a 32-bit
// integer, and no callback sets a first value.
#define DATA_ENUM_BEGIN(Name)                                                                  \
  TypeDescriptor desc_##Name = {nullptr, #Name, sizeof(Name), members_##Name, alignof(Name),  \
                                type_callback_nop, type_callback_nop, kSchemaFile, __LINE__, 0};
// The callbacks cast the array to their own element type, so the .def entry must name a pair
// written for this record.
#define DATA_RECORD_BEGIN(Name, construct, destroy)                                           \
  TypeDescriptor desc_##Name = {nullptr, #Name, sizeof(Name), members_##Name, alignof(Name),  \
                                construct, destroy, kSchemaFile, __LINE__, 0};
#include "foundation/datamodule/data_schema.def"

// Third pass: the member tables. They store no length, so a reader walks the rows until
// kMemberEnd; a primitive has one declaration row before it.
#define DATA_PRIMITIVE(Name, CppType, code)                                           \
  const TypeMember members_##Name[] = {                                               \
      {nullptr, nullptr, code, MakeCodeWord(kMemberPrimitiveDecl, 0), __LINE__},      \
      {nullptr, nullptr, 0, kMemberEnd, __LINE__}};
#define DATA_ENUM_BEGIN(Name) const TypeMember members_##Name[] = {
// Negative values wrap: -1 is stored as 0xFFFFFFFF and comes back when cast to std::int32_t.
#define DATA_ENUMERATOR(Name, enumerator, value) \
  {#enumerator, nullptr, static_cast<std::uint32_t>(value), kMemberEnumValue, __LINE__},
#define DATA_ENUM_END(Name) {nullptr, nullptr, 0, kMemberEnd, __LINE__}};
#define DATA_RECORD_BEGIN(Name, construct, destroy) const TypeMember members_##Name[] = {
// Shared row for fields with a type. The offset comes from offsetof, so the row follows the struct
// when fields move. Example: grade_3 of ShapeSet lies at 11 times the size of a handle.
#define DATA_MEMBER_(Name, member, Type, code, array) \
  {#member, &desc_##Type, 0, MakeCodeWord(code, offsetof(Name, member), array), __LINE__},
// A base is an ordinary first-class field named `base` in the C++ struct, so its row uses that
// fixed name and its real offset.
#define DATA_BASE(Name, Base) \
  {"base", &desc_##Base, 0, MakeCodeWord(kMemberChild, offsetof(Name, base)), __LINE__},
#define DATA_VALUE(Name, member, Prim) DATA_MEMBER_(Name, member, Prim, kMemberPrimitive, false)
#define DATA_ENUM(Name, member, Enum) DATA_MEMBER_(Name, member, Enum, kMemberEnum, false)
#define DATA_RECORD(Name, member, Record) DATA_MEMBER_(Name, member, Record, kMemberRecord, false)
// The descriptor is that of the element, not of the array. The flag tells that the field holds a
// pointer and a count, the layout of ArrayMemory.
#define DATA_RECORD_ARRAY(Name, member, Record) \
  DATA_MEMBER_(Name, member, Record, kMemberRecord, true)
#define DATA_POINTER(Name, member, Record) DATA_MEMBER_(Name, member, Record, kMemberPointer, false)
#define DATA_POINTER_ARRAY(Name, member, Record) \
  DATA_MEMBER_(Name, member, Record, kMemberPointer, true)
// The field itself is a ResourceHandle; the descriptor names the record type that the handle
// refers to.
#define DATA_HANDLE(Name, member, Record) DATA_MEMBER_(Name, member, Record, kMemberHandle, false)
// Carries a routine instead of a name, type or offset. DATA_HIDDEN is not defined in this pass, so
// hidden fields have room in the struct but no row here.
#define DATA_VISIT(Name, routine) \
  {nullptr, nullptr, 0, kMemberVisit, __LINE__, nullptr, routine},
#define DATA_RECORD_END(Name) {nullptr, nullptr, 0, kMemberEnd, __LINE__}};
#include "foundation/datamodule/data_schema.def"
#undef DATA_MEMBER_

// Collects the addresses in .def order, which is the registration order.
TypeDescriptor* const kBuiltins[] = {
#define DATA_PRIMITIVE(Name, CppType, code) &desc_##Name,
#include "foundation/datamodule/data_schema.def"
};
static_assert(std::size(kBuiltins) == kBuiltinTypeCount);

// Enumerations and records share this list, so both count towards a type's position.
TypeDescriptor* const kTitleTypes[] = {
#define DATA_ENUM_BEGIN(Name) &desc_##Name,
#define DATA_RECORD_BEGIN(Name, construct, destroy) &desc_##Name,
#include "foundation/datamodule/data_schema.def"
};
// Catches an added or removed type, but not a reordering. The role positions in the header count
// from 1, so position 22 is kTitleTypes[21] and must be changed when types move.
static_assert(std::size(kTitleTypes) == kTitleTypeCount);

}  // namespace schema

// The pointer carries no length; callers pair it with kBuiltinTypeCount, and the next one with
// kTitleTypeCount.
TypeDescriptor* const* schema_builtin_descriptors() { return schema::kBuiltins; }
TypeDescriptor* const* schema_title_descriptors() { return schema::kTitleTypes; }

}  // namespace title
