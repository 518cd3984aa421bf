// The compiler and the program agree on every type: one instance of each title type, every field
// set, reads back field for field; the plain and scrambled builds of the shipped content link to
// equal objects; builds are reproducible.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "data_test_support.h"
#include "tests/support/e2e.h"
#include "foundation/datamodule/data_image_format.h"

namespace {

using namespace title;

// Values within a record mostly differ, so a swapped or shifted field shows up. An "@" name refers
// to a block of the same record: Arc and Instance both define a block c, and each gets its own.
// The text key 4000000000 is above the signed 32-bit maximum of 2147483647, so it must be carried
// as unsigned.
constexpr const char* kEveryType = R"(
[Colour]
type = "ShapeColour"
name = "teal"
r = 0.25
g = 0.5
b = 0.75
a = 0.125

[Pair]
type = "EdgePair"
first = 3
second = -4

[Corner]
type = "ShapeCorner"
x = 1.5
y = -2.5
z = 3.25

[Element]
type = "ShapeElement"

[Transform]
type = "ShapeTransform"

[Arc]
type = "ArcElement"
colour_record = "@c"
centre_x = 1.0
centre_y = 2.0
centre_z = 3.0
radius = 4.0
steps = 5
start_angle = 6.0
first_step = 7
blocks.c = { type = "ShapeColour", name = "arc", g = 1.0 }

[Instance]
type = "InstanceElement"
target = "@g"
transforms = ["@s", "@r", "@a", "@t"]
blocks.g = { type = "GroupElement", members = ["@e", "@e"] }
blocks.e = { type = "EdgeListElement", colour_record = "@c", edges = [[1, 2], { first = 3, second = 4 }] }
blocks.c = { type = "ShapeColour", name = "inner", r = 0.5 }
blocks.s = { type = "ScaleTransform", x = 2.0, y = 3.0, z = 4.0 }
blocks.r = { type = "RotateTransform", x = 5.0, y = 6.0, z = 7.0 }
blocks.a = { type = "AxisRotateTransform", x = 8.0, y = 9.0, z = 10.0, angle = 11.0 }
blocks.t = { type = "TranslateTransform", x = 12.0, y = 13.0, z = 14.0 }

[Outline]
type = "ShapeOutline"
name = "rim"
elements = ["@e"]
blocks.e = { type = "EdgeListElement" }

[Shape]
type = "Shape"
cap_factor = 0.5
transforms = ["@t"]
corners = [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]
outlines = [{ name = "first", elements = ["@e"] }, { name = "second", elements = [] }]
blocks.t = { type = "TranslateTransform", x = 9.0 }
blocks.e = { type = "EdgeListElement", edges = [[0, 1]] }

[Vec]
type = "Vec3"
x = 1.0
y = 2.0
z = 3.0

[Tint]
type = "Rgb"
r = 0.1
g = 0.2
b = 0.3

[Ref]
type = "ShapeRef"
name = "RefName"
shape = "Shape"
kind = "facing"
up = [0.0, 1.0, 0.5]
colour = [0.1, 0.2, 0.3]
intensity = 0.4
glow_colour = { r = 0.5, g = 0.6, b = 0.7 }
glow_intensity = 0.8
glow_size = 0.9
effect = "burst"
effect_count = 5
effect_speed = 1.5

[Set]
type = "ShapeSet"
mode_emblem_0 = "Shape"
mode_emblem_1 = "Shape"
mode_emblem_2 = "Shape"
mode_emblem_3 = "Shape"
mode_emblem_4 = "Shape"
mode_emblem_5 = "Shape"
spare = "Shape"
stage_highlight = "Shape"
grade_0 = "Shape"
grade_1 = "Shape"
grade_2 = "Shape"
grade_3 = "Shape"

[Text]
type = "TextEntry"
key = 4000000000
text = { file = "script.txt" }
)";

// Searches the pool for the symbol's key and casts the object without checking its type, so T must
// match the type given in the source. An unknown symbol gives null.
template <typename T>
const T* Object(const ModulePool* pool, const char* symbol) {
  for (std::uint32_t i = 0; i < pool->count; ++i) {
    if (pool->sorted[i]->key == SymbolKey(symbol)) return static_cast<const T*>(pool->sorted[i]->object);
  }
  return nullptr;
}

TEST(SchemaAgreement, OneInstanceOfEveryTitleTypeReadsBackFieldForField) {
  prismora::test::TempDir dir;
  // The file must exist before the compile, because the TextEntry takes its text from it; the
  // folder is passed along with the source.
  prismora::test::WriteFile(dir / "script.txt", "wait seconds(2)\nscatter count(3) type(Chaser)\n");
  datac::CompileOptions options;
  const datac::CompileResult r = datac::Compile({{"every.toml", kEveryType, dir.path()}}, options);
  // The streamed operand is evaluated only when the assertion fails, so front() is not called on
  // an empty error list. The reports check below relies on the same rule.
  ASSERT_TRUE(r.ok) << r.errors.front();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(r.image), nullptr);
  EXPECT_TRUE(link.reports.empty()) << link.reports.front();
  const ModulePool* p = link.pool;

  const auto* colour = Object<ShapeColour>(p, "Colour");
  ASSERT_NE(colour, nullptr);
  EXPECT_STREQ(colour->name, "teal");
  EXPECT_EQ(colour->r, 0.25f);
  EXPECT_EQ(colour->g, 0.5f);
  EXPECT_EQ(colour->b, 0.75f);
  EXPECT_EQ(colour->a, 0.125f);

  EXPECT_EQ(Object<EdgePair>(p, "Pair")->first, 3);
  EXPECT_EQ(Object<EdgePair>(p, "Pair")->second, -4);
  EXPECT_EQ(Object<ShapeCorner>(p, "Corner")->y, -2.5f);
  EXPECT_EQ(Object<ShapeCorner>(p, "Corner")->z, 3.25f);
  // The plain base type names no concrete kind, so its kind stays 0.
  EXPECT_EQ(Object<ShapeElement>(p, "Element")->kind, static_cast<ElementKind>(0));
  EXPECT_NE(Object<ShapeTransform>(p, "Transform"), nullptr);

  const auto* arc = Object<ArcElement>(p, "Arc");
  // The source never writes a kind. It follows from the concrete type, and the casts further down
  // depend on it.
  EXPECT_EQ(arc->base.kind, ElementKind::arc);
  ASSERT_NE(arc->colour_record, nullptr);
  // The name "arc" shows that "@c" was resolved within this record and not to the block c of
  // Instance.
  EXPECT_STREQ(arc->colour_record->name, "arc");
  EXPECT_EQ(arc->colour_record->g, 1.0f);
  EXPECT_EQ(arc->centre_x, 1.0f);
  EXPECT_EQ(arc->centre_y, 2.0f);
  EXPECT_EQ(arc->centre_z, 3.0f);
  EXPECT_EQ(arc->radius, 4.0f);
  EXPECT_EQ(arc->steps, 5);
  EXPECT_EQ(arc->start_angle, 6.0f);
  EXPECT_EQ(arc->first_step, 7);

  const auto* inst = Object<InstanceElement>(p, "Instance");
  EXPECT_EQ(inst->base.kind, ElementKind::instance);
  ASSERT_NE(inst->target, nullptr);
  ASSERT_EQ(inst->target->kind, ElementKind::group);
  // The cast is valid because the concrete element types begin with their base at offset 0. The
  // kind is asserted first, since the pointer itself does not tell which type it leads to.
  const auto* group = reinterpret_cast<const GroupElement*>(inst->target);
  ASSERT_EQ(group->members.size(), 2u);
  // Both members were written "@e": two references to one block give the same pointer, not two
  // copies.
  EXPECT_EQ(group->members[0], group->members[1]);
  ASSERT_EQ(group->members[0]->kind, ElementKind::edges);
  const auto* edges = reinterpret_cast<const EdgeListElement*>(group->members[0]);
  // The source writes the first edge by position and the second by field name; both forms end as
  // the same record type.
  ASSERT_EQ(edges->edges.size(), 2u);
  EXPECT_EQ(edges->edges[1].first, 3);
  EXPECT_EQ(edges->edges[1].second, 4);
  EXPECT_EQ(edges->colour_record->r, 0.5f);
  ASSERT_EQ(inst->transforms.size(), 4u);
  // The array keeps the order of the source list, and each entry's kind is checked before it is
  // cast to the matching transform.
  EXPECT_EQ(inst->transforms[0]->kind, TransformKind::scale);
  EXPECT_EQ(reinterpret_cast<const ScaleTransform*>(inst->transforms[0])->z, 4.0f);
  EXPECT_EQ(inst->transforms[1]->kind, TransformKind::rotate);
  EXPECT_EQ(reinterpret_cast<const RotateTransform*>(inst->transforms[1])->y, 6.0f);
  EXPECT_EQ(inst->transforms[2]->kind, TransformKind::axis_rotate);
  EXPECT_EQ(reinterpret_cast<const AxisRotateTransform*>(inst->transforms[2])->angle, 11.0f);
  EXPECT_EQ(inst->transforms[3]->kind, TransformKind::translate);
  EXPECT_EQ(reinterpret_cast<const TranslateTransform*>(inst->transforms[3])->x, 12.0f);

  const auto* outline = Object<ShapeOutline>(p, "Outline");
  EXPECT_STREQ(outline->name, "rim");
  ASSERT_EQ(outline->elements.size(), 1u);
  EXPECT_EQ(outline->elements[0]->kind, ElementKind::edges);

  const auto* shape = Object<Shape>(p, "Shape");
  EXPECT_EQ(shape->cap_factor, 0.5f);
  // The source does not set point_list and linking leaves it null. It is filled at run time by the
  // shape point routines, as the start-up test shows.
  EXPECT_EQ(shape->point_list, nullptr);
  ASSERT_EQ(shape->transforms.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const TranslateTransform*>(shape->transforms[0])->x, 9.0f);
  ASSERT_EQ(shape->corners.size(), 2u);
  EXPECT_EQ(shape->corners[1].z, 6.0f);
  ASSERT_EQ(shape->outlines.size(), 2u);
  EXPECT_STREQ(shape->outlines[1].name, "second");
  // An empty list links as size 0 with a null data pointer, so code must go by the size before
  // touching the data.
  EXPECT_EQ(shape->outlines[1].elements.size(), 0u);
  EXPECT_EQ(shape->outlines[1].elements.data, nullptr);

  EXPECT_EQ(Object<Vec3>(p, "Vec")->z, 3.0f);
  EXPECT_EQ(Object<Rgb>(p, "Tint")->b, 0.3f);

  // The record can be reached in two ways: by its name field through the exports, and by its
  // symbol "Ref" in the pool. The check below requires both to give one object.
  const ResourceHandle ref_handle = link.Find("RefName");
  const auto* ref = ref_handle.resolve_as<ShapeRef>();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref, Object<ShapeRef>(p, "Ref"));
  // The source names the shape by its symbol, and the handle resolves to the very object found in
  // the pool.
  EXPECT_EQ(ref->shape.resolve_as<Shape>(), shape);
  EXPECT_EQ(ref->kind, ShapeKind::facing);
  EXPECT_EQ(ref->up.y, 1.0f);
  EXPECT_EQ(ref->up.z, 0.5f);
  EXPECT_EQ(ref->colour.b, 0.3f);
  EXPECT_EQ(ref->intensity, 0.4f);
  EXPECT_EQ(ref->glow_colour.g, 0.6f);
  EXPECT_EQ(ref->glow_intensity, 0.8f);
  EXPECT_EQ(ref->glow_size, 0.9f);
  EXPECT_EQ(ref->effect, EffectKind::burst);
  EXPECT_EQ(ref->effect_count, 5);
  EXPECT_EQ(ref->effect_speed, 1.5f);

  const auto* set = link.exports.shape_set.resolve_as<ShapeSet>();
  ASSERT_EQ(set, Object<ShapeSet>(p, "Set"));
  // Each member of the set was given the same symbol, so walking the set as an array of handles
  // must give this one shape at every index.
  for (std::uint32_t i = 0; i < kShapeSetMemberCount; ++i) EXPECT_EQ(shape_set_members(*set)[i].resolve(), shape);

  // Text entries are exported under their numeric key, so this lookup goes by number and not by a
  // symbol name.
  const auto* text = export_find_by_key(link.exports, 4000000000u).resolve_as<TextEntry>();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->text, "wait seconds(2)\nscatter count(3) type(Chaser)\n");
}

// A canonical text of every object in the pool, read through the registered types.
void Dump(std::ostream& out, const TypeEntry* type, const char* at, int depth);
// Prints one field as name=value; where at already points to the field itself. Arrays are unpacked
// here, and each element then takes the same route as a single value.
void DumpField(std::ostream& out, const FieldRecord& f, const char* at, int depth) {
  out << f.name << "=";
  const std::uint32_t code = CodeOf(f.code_word);
  // Handles a single element by its code: pointers are followed, values are dumped in place, and
  // handles are summed up as key, offset and whether they resolve. No address is printed, since
  // two pools hold equal objects at different addresses.
  auto one = [&](const char* p) {
    if (code == kMemberPointer) {
      const char* target = *reinterpret_cast<const char* const*>(p);
      if (target == nullptr) out << "null";
      else Dump(out, f.type, target, depth + 1);
    } else if (code == kMemberHandle) {
      const auto* h = reinterpret_cast<const ResourceHandle*>(p);
      out << "h(" << (h->slot != nullptr ? h->slot->key : 0) << "," << h->offset << "," << (h->resolve() != nullptr) << ")";
    } else {
      Dump(out, f.type, p, depth + 1);
    }
  };
  if (IsArray(f.code_word)) {
    // An array field holds a data pointer and a count, not the elements themselves.
    const auto* a = reinterpret_cast<const ArrayMemory*>(at);
    // The stride depends on what is stored: a pointer, a handle, or the whole value. With 8-byte
    // pointers, element 2 of a pointer array is at data + 16, however large the type it points to.
    const std::size_t elem = code == kMemberPointer ? sizeof(void*) : code == kMemberHandle ? sizeof(ResourceHandle) : f.type->size;
    out << "[";
    for (std::uint32_t i = 0; i < a->count; ++i) one(static_cast<const char*>(a->data) + i * elem);
    out << "]";
  } else {
    one(at);
  }
  out << ";";
}
void Dump(std::ostream& out, const TypeEntry* type, const char* at, int depth) {
  // Bounds the recursion, so pointers that lead back to an earlier object cannot run on without
  // end. Anything deeper than level 12 prints nothing, in both dumps alike.
  if (depth > 12) return;
  out << type->name << "{";
  // Primitives and enums end the recursion; the remaining types go on into their children and
  // fields.
  if (type->type_class() == kClassPrimitive) {
    switch (type->primitive_code()) {
      case kPrimString: out << '"' << *reinterpret_cast<const char* const*>(at) << '"'; break;
      // memcpy reads the value without assuming that at is aligned for a float or breaking the
      // aliasing rules.
      case kPrimFloat: { float v; std::memcpy(&v, at, 4); out << v; break; }
      default: { std::int32_t v; std::memcpy(&v, at, 4); out << v; break; }
    }
  } else if (type->type_class() == kClassEnum) {
    std::int32_t v;
    std::memcpy(&v, at, 4);
    out << v;
  } else {
    // Child types come first, then the type's own fields. Both offsets are relative to this
    // object, so a base at offset 0 is read from the same address as its owner.
    for (std::uint32_t i = 0; i < type->child_count(); ++i) Dump(out, type->children[i].type, at + type->children[i].offset, depth + 1);
    for (std::uint32_t i = 0; i < type->field_count(); ++i) DumpField(out, type->fields[i], at + OffsetOf(type->fields[i].code_word), depth);
  }
  out << "}";
}
// One line per symbol in the pool's sorted order, so two pools with the same symbols can be
// compared as plain strings.
std::string DumpPool(const ModulePool* pool) {
  std::ostringstream out;
  for (std::uint32_t i = 0; i < pool->count; ++i) {
    out << pool->sorted[i]->key << ":";
    Dump(out, pool->sorted[i]->type, static_cast<const char*>(pool->sorted[i]->object), 0);
    out << "\n";
  }
  return out.str();
}

// The images must differ as bytes and agree as objects. The comparison goes through the registered
// types, so differing addresses do not matter.
TEST(SchemaAgreement, PlainAndScrambledBuildsOfTheShippedContentLinkToEqualObjects) {
  const auto plain = datatest::CompileShipped(kImageFormatPlain);
  const auto scrambled = datatest::CompileShipped(kImageFormatScrambled);
  EXPECT_NE(plain, scrambled);
  datatest::LinkFixture a, b;
  ASSERT_NE(a.Link(plain), nullptr);
  ASSERT_NE(b.Link(scrambled), nullptr);
  EXPECT_TRUE(a.reports.empty());
  EXPECT_TRUE(b.reports.empty());
  const std::string dump = DumpPool(a.pool);
  // Guards against two empty dumps passing as equal. The quotes show that string contents are
  // printed.
  EXPECT_NE(dump.find("\"Chaser\""), std::string::npos);
  EXPECT_EQ(dump, DumpPool(b.pool));
}

// Compiles the shipped content twice in one process, then compares it with the file the build
// produced, so output that varied from run to run would be caught by one check or the other.
TEST(SchemaAgreement, BuildsAreByteIdenticalAndMatchTheBuiltModule) {
  const auto first = datatest::CompileShipped();
  EXPECT_EQ(first, datatest::CompileShipped());
  std::ifstream in(PRISMORA_BIN_DIR "/game/data.flsk", std::ios::binary);
  ASSERT_TRUE(in) << "the build writes the data module into the game folder";
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(built, first);
}

}  // namespace
