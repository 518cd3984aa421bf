// Linking checked through handles: re-links, type changes, references, unknown names, wrong
// pointers and the pool's capacity; then the pool and export tables on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "foundation/datamodule/data_image_format.h"
#include "foundation/datamodule/data_module_load.h"
#include "runtime/base/big_endian.h"
#include "tools/datac/datac_image.h"

namespace {

using namespace title;
using Bytes = std::vector<std::uint8_t>;

// Recording renderer seams: a built point list is a marker; frees are counted.
int g_lists_built = 0;
int g_lists_freed = 0;
// Its address stands in for a built point list. Nothing reads through that pointer, so it needs no
// real list behind it.
char g_marker;
// Skips a shape that already has a list, so g_lists_built counts lists and not calls. That is what
// makes it comparable with g_lists_freed.
void RecordGet(Shape* shape) {
  if (shape == nullptr || shape->point_list != nullptr) return;
  shape->point_list = reinterpret_cast<ShapePointList*>(&g_marker);
  ++g_lists_built;
}
// A pointer other than the marker would mean that the linker frees a list that RecordGet did not
// hand out.
void RecordFree(ShapePointList* list) {
  EXPECT_EQ(list, reinterpret_cast<ShapePointList*>(&g_marker));
  ++g_lists_freed;
}

// Gives each test an initialised loader state and the recording routines, along with helpers to
// find slots, make handles and write images that the compiler would not produce from source.
class Linking : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(modloader_init(), 1);
    state_ = modloader_state();
    // The counters are globals and would otherwise carry over from the test before.
    g_lists_built = g_lists_freed = 0;
    set_shape_point_routines(RecordGet, RecordFree);
  }
  // The routines are set for the whole program, so they are taken out again before other tests
  // link shapes.
  void TearDown() override { set_shape_point_routines(nullptr, nullptr); }

  const TypeEntry* Type(const char* name) const { return type_table_find(state_, name); }
  // Looks a symbol up by its key among the first count entries of sorted; entries past count are
  // not in use. Gives null when the pool has no such symbol.
  static ModuleSlot* SlotOf(const ModulePool* pool, const char* symbol) {
    for (std::uint32_t i = 0; i < pool->count; ++i) {
      if (pool->sorted[i]->key == SymbolKey(symbol)) return pool->sorted[i];
    }
    return nullptr;
  }
  // Starts from the default handle, which resolves to null. The walk fills it when the slot
  // matches the type and otherwise leaves it alone, so a wrong type shows up as a null resolve.
  static ResourceHandle HandleTo(ModuleSlot* slot, const TypeEntry* type) {
    ResourceHandle h = default_handle();
    modloader_walk_tree(&h, slot, type);
    return h;
  }
  // An image written by the compiler's writer from hand-made objects.
  Bytes Write(const std::vector<datac::SymbolOut>& symbols, const std::vector<datac::ObjectOut>& objects,
              std::uint32_t format = kImageFormatPlain) const {
    return datac::WriteImage(datac::SchemaLayout(*state_), symbols, objects, format);
  }
  std::uint16_t Index(const char* type) const { return datac::SchemaLayout(*state_).layout(Type(type)).index; }

  const LoaderState* state_ = nullptr;
};

// Handles taken before the second link are used after it. They keep working because a re-link
// under the same type reuses the slot and its generation.
TEST_F(Linking, LinkingTheShippedModuleTwiceKeepsHandlesAndUnloadsEachObjectOnce) {
  const Bytes image = datatest::CompileShipped();
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  // The refresh is what has the point lists built through RecordGet; linking alone leaves
  // point_list null, as the last checks of this test show.
  module_exports_refresh_in(link.exports);
  const std::uint32_t exports = link.exports.shapes.size;
  const std::uint32_t slots = link.pool->count;
  const ResourceHandle chaser = link.Find("Chaser");
  const ResourceHandle set = link.exports.shape_set;
  ASSERT_NE(chaser.resolve(), nullptr);
  const int built = g_lists_built;
  // Keeps the later comparison meaningful: with no lists built, 0 freed would equal 0 built and
  // prove nothing.
  EXPECT_GT(built, 20);

  ASSERT_NE(link.Link(image), nullptr) << "the capacity check passes: no symbol needs a new slot";
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(link.reports.empty()) << link.reports.front();
  // Fewer would mean that old shapes were dropped without their destroy, more that one was
  // destroyed twice.
  EXPECT_EQ(g_lists_freed, built) << "each shape's destroy ran exactly once";
  // Had the old entries stayed, the table would now hold twice as many.
  EXPECT_EQ(link.exports.shapes.size, exports) << "phase-1 visits removed every old export";
  EXPECT_EQ(link.pool->count, slots);
  const auto* ref = chaser.resolve_as<ShapeRef>();
  ASSERT_NE(ref, nullptr) << "old handles resolve to the new objects";
  EXPECT_STREQ(ref->name, "Chaser");
  EXPECT_NE(ref->shape.resolve_as<Shape>(), nullptr);
  EXPECT_EQ(ref->shape.resolve_as<Shape>()->point_list, nullptr) << "new shapes wait for the refresh";
  EXPECT_NE(set.resolve(), nullptr);
}

TEST_F(Linking, TypeChangesAndReferences) {
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(datatest::CompileText("[X]\ntype = \"Vec3\"\nx = 1.5\n")), nullptr);
  // The slot pointer is kept through the following links; X stays in this slot even when its type
  // changes.
  ModuleSlot* slot = SlotOf(link.pool, "X");
  ASSERT_NE(slot, nullptr);
  const ResourceHandle as_vec = HandleTo(slot, Type("Vec3"));
  ASSERT_NE(as_vec.resolve(), nullptr);
  EXPECT_EQ(as_vec.resolve_as<Vec3>()->x, 1.5f);
  const std::uint16_t generation = slot->generation;

  // A reference-only symbol under another type gets no slot; the slot keeps everything.
  const Bytes reference = Write({datac::SymbolOut{SymbolKey("X"), Index("Rgb"), kNoIndex}}, {});
  // kNoIndex and the empty object list make X a symbol that is mentioned but not defined. The
  // mismatch is reported, yet the link still succeeds and returns a record.
  ModuleRecord* r = link.Link(reference);
  ASSERT_NE(r, nullptr);
  // The record's slots follow the order of the image's symbols, so entry 0 is X.
  EXPECT_EQ(r->slots[0], nullptr);
  ASSERT_EQ(link.reports.size(), 1u);
  EXPECT_NE(link.reports[0].find("referred to as 'Rgb' but its slot holds 'Vec3'"), std::string::npos) << link.reports[0];
  EXPECT_EQ(slot->generation, generation);
  EXPECT_EQ(slot->type, Type("Vec3"));
  EXPECT_EQ(as_vec.resolve_as<Vec3>()->x, 1.5f);

  // A reference under the same type only counts.
  link.reports.clear();
  ASSERT_NE(link.Link(Write({datac::SymbolOut{SymbolKey("X"), Index("Vec3"), kNoIndex}}, {})), nullptr);
  EXPECT_TRUE(link.reports.empty());
  EXPECT_EQ(as_vec.resolve_as<Vec3>()->x, 1.5f);

  // A redefinition under another type: old handles give null, new ones resolve.
  ASSERT_NE(link.Link(datatest::CompileText("[X]\ntype = \"Rgb\"\nr = 2.0\n")), nullptr);
  // The handle carries the generation it was made with. The new type raised the slot's generation
  // by one, so the two no longer agree and the stale handle can't reach an Rgb as if it were a
  // Vec3.
  EXPECT_EQ(as_vec.resolve(), nullptr);
  EXPECT_EQ(slot->generation, generation + 1);
  // Has to be made after the link to pick up the new generation.
  const ResourceHandle as_rgb = HandleTo(slot, Type("Rgb"));
  ASSERT_NE(as_rgb.resolve(), nullptr);
  EXPECT_EQ(as_rgb.resolve_as<Rgb>()->r, 2.0f);
}

// Renames one name of a plain image's names blob (same length).
void Rename(Bytes& image, const std::string& from, const std::string& to) {
  // Another length would shift the names behind it and break the offsets into the blob. A failed
  // ASSERT leaves this helper only, and the calling test goes on.
  ASSERT_EQ(from.size(), to.size());
  // The table list starts at byte 8 with 8 bytes per table: a big-endian offset, then a size 4
  // bytes later. Table 2, for example, has its offset at byte 24 and its size at byte 28.
  const std::uint32_t at = load_be32(image.data() + 8 + 8 * kTableNames);
  const std::uint32_t size = load_be32(image.data() + 12 + 8 * kTableNames);
  const std::string blob(reinterpret_cast<const char*>(image.data() + at), size);
  // The zero bytes on both sides make it match a whole name and not part of a longer one. A name
  // at the very start of the blob has no zero before it and is not found.
  const std::size_t pos = blob.find(std::string(1, '\0') + from + '\0');
  ASSERT_NE(pos, std::string::npos) << from;
  // pos is the zero byte before the name, hence the + 1. The name's own terminator stays in place.
  std::memcpy(image.data() + at + pos + 1, to.data(), to.size());
}

TEST_F(Linking, UnknownFieldsAndEnumeratorsAreSkipped) {
  // The plain format is needed because Rename reads and patches the names directly in the image
  // bytes.
  Bytes image = datatest::CompileShipped(kImageFormatPlain);
  Rename(image, "glow_size", "glow_sizx");
  // An enumerator this time, not a field; its report is still worded as "field", which is why the
  // count below looks for that word.
  Rename(image, "placed", "placex");
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  int field_reports = 0, enum_reports = 0;
  for (const std::string& r : link.reports) {
    // Adds the comparison's result as 0 or 1, so a report repeated for several objects would push
    // the count above 1.
    field_reports += r.find("field 'glow_sizx'") != std::string::npos;
    enum_reports += r.find("field 'placex'") != std::string::npos;
  }
  EXPECT_EQ(field_reports, 1) << "reported once per link, not per object";
  EXPECT_EQ(enum_reports, 1);
  const auto* chaser = link.Find("Chaser").resolve_as<ShapeRef>();
  ASSERT_NE(chaser, nullptr);
  EXPECT_EQ(chaser->glow_size, 0.0f) << "an unknown field keeps its constructed value";
  EXPECT_EQ(chaser->kind, ShapeKind::flat) << "an unknown enumerator leaves 0";
  EXPECT_EQ(chaser->effect, EffectKind::burst) << "the other enumerators still read";
}

// The shipped shapes name every kill effect the program has code for.
TEST_F(Linking, TheShippedShapesNameEveryKillEffect) {
  Bytes image = datatest::CompileShipped(kImageFormatPlain);
  datatest::LinkFixture link;
  ASSERT_NE(link.Link(image), nullptr);
  const struct {
    const char* shape;
    EffectKind effect;
  } cases[] = {{"Chaser", EffectKind::burst},
               {"ChainRoot", EffectKind::palette_burst},
               {"Dodger", EffectKind::colour_burst},
               {"Shooter", EffectKind::spray}};
  for (const auto& c : cases) {
    const auto* shape = link.Find(c.shape).resolve_as<ShapeRef>();
    ASSERT_NE(shape, nullptr) << c.shape;
    EXPECT_EQ(shape->effect, c.effect) << c.shape;
    // An effect with a count of zero would name the code without giving it anything to do.
    EXPECT_GT(shape->effect_count, 0) << c.shape;
  }
}

TEST_F(Linking, PointersIntoBlocksOfAnotherTypeStayNull) {
  const datac::SchemaLayout schema(*state_);
  const TypeEntry* edges = Type("EdgeListElement");
  // Offset of the field inside the image's layout, which is separate from the C++ struct.
  // Subtracting the start of the fields array turns the found entry into its index.
  const std::uint32_t colour_at =
      schema.layout(edges).field_offsets[type_find_field(edges, "colour_record") - edges->fields];
  // Builds an image with one object E whose colour_record points at the given block. The
  // compiler's own checks are bypassed, so wrong block numbers reach the linker.
  auto element_to = [&](std::uint16_t block) {
    datac::ObjectOut o;
    o.symbol = 0;
    datac::BlockOut root{schema.layout(edges).index, 0, 1, std::vector<std::uint8_t>(schema.layout(edges).size)};
    // In the image a pointer is a 16-bit big-endian block number. The remaining bytes of the
    // element stay zero.
    zev::store_be16(root.bytes.data() + colour_at, block);
    datac::BlockOut colour{schema.layout(Type("ShapeColour")).index, 0, 1,
                           std::vector<std::uint8_t>(schema.layout(Type("ShapeColour")).size)};
    datac::BlockOut corner{schema.layout(Type("ShapeCorner")).index, 0, 1,
                           std::vector<std::uint8_t>(schema.layout(Type("ShapeCorner")).size)};
    // The position here is the block number: 0 is the element, 1 the colour, 2 the corner. Number
    // 7 in the rows below is past these three.
    o.blocks = {root, colour, corner};
    o.strings = {0};
    return Write({datac::SymbolOut{SymbolKey("E"), schema.layout(edges).index, 0}}, {o});
  };
  struct Row {
    const char* what;
    std::uint16_t block;
    bool resolves;
  } rows[] = {{"the colour block", 1, true}, {"a corner block", 2, false}, {"the element itself", 0, false},
              {"a block past the object's", 7, false}};
  for (const Row& row : rows) {
    // A new pool per row, so each image is a first link and a pointer set by an earlier row can't
    // linger.
    datatest::LinkFixture link;
    ASSERT_NE(link.Link(element_to(row.block)), nullptr) << row.what;
    const auto* e = HandleTo(SlotOf(link.pool, "E"), edges).resolve_as<EdgeListElement>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->base.kind, ElementKind::edges);
    // A wrong pointer must leave the field null while the object itself still links.
    EXPECT_EQ(e->colour_record != nullptr, row.resolves) << row.what;
  }
}

TEST_F(Linking, OnlySymbolsThatNeedANewSlotCountAgainstTheCapacity) {
  // Makes count Vec3 objects with the keys first, first + 1 and so on. Ranges that overlap between
  // two calls therefore name the same symbols. first must be at least 1, because the pool refuses
  // key 0.
  auto vectors = [&](std::uint32_t first, std::uint32_t count) {
    const datac::SchemaLayout schema(*state_);
    const std::uint16_t vec = schema.layout(Type("Vec3")).index;
    std::vector<datac::SymbolOut> symbols;
    std::vector<datac::ObjectOut> objects;
    for (std::uint32_t i = 0; i < count; ++i) {
      // The symbol holds the index of its object, and the object below holds the index of its
      // symbol; both are i and must agree.
      symbols.push_back({first + i, vec, static_cast<std::uint16_t>(i)});
      datac::ObjectOut o;
      o.symbol = i;
      o.blocks = {datac::BlockOut{vec, 0, 1, std::vector<std::uint8_t>(schema.layout(Type("Vec3")).size)}};
      objects.push_back(o);
    }
    return Write(symbols, objects);
  };
  {
    datatest::LinkFixture link;
    EXPECT_EQ(link.Link(vectors(1, 201)), nullptr);
    ASSERT_EQ(link.reports.size(), 1u);
    EXPECT_NE(link.reports[0].find("201 symbols need a new slot, 200 slots are free"), std::string::npos)
        << link.reports[0];
    // The capacity check comes before slots are assigned, so a refused image leaves the pool empty
    // and not partly filled.
    EXPECT_EQ(link.pool->count, 0u);
  }
  {
    datatest::LinkFixture link;
    ASSERT_NE(link.Link(vectors(1, 150)), nullptr);
    EXPECT_NE(link.Link(vectors(1, 150)), nullptr) << "a re-link needs no new slot";
    // Keys 101 to 200: 101 to 150 already have slots and 151 to 200 are new. Counting the full 100
    // against the 50 free slots would refuse it wrongly.
    EXPECT_NE(link.Link(vectors(101, 100)), nullptr) << "50 new symbols fit the 50 free slots";
    EXPECT_EQ(link.pool->count, 200u);
    // Key 500 is new and the pool is full, so even one symbol is refused.
    EXPECT_EQ(link.Link(vectors(500, 1)), nullptr);
  }
}

TEST_F(Linking, PoolAndExportEdgeCases) {
  ExportRecord exports;
  // No linker runs on this pool, so the test has to keep count and sorted up to date by hand.
  ModulePool* pool = modloader_create_pool(state_, 2, &exports);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(modloader_create_pool(nullptr, 2, &exports), nullptr);
  EXPECT_EQ(modloader_create_pool(state_, 2, nullptr), nullptr);
  EXPECT_EQ(modloader_pool_alloc(pool, 0, Type("Vec3")), nullptr) << "key 0";
  EXPECT_EQ(modloader_pool_alloc(pool, 5, nullptr), nullptr) << "no type";
  // Allocation sets up the slot but doesn't raise the pool's count.
  ModuleSlot* a = modloader_pool_alloc(pool, 5, Type("Vec3"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->generation, 1);
  EXPECT_EQ(a->references, 1);
  pool->count = 2;  // what the linker does after assigning
  EXPECT_EQ(modloader_pool_alloc(pool, 6, Type("Vec3")), nullptr) << "a full pool";
  // Back to the one slot really handed out, with its sorted entry filled in, so that the two agree
  // before the pool is used and destroyed.
  pool->count = 1;
  pool->sorted[0] = a;

  EXPECT_EQ(default_handle().resolve(), nullptr);
  ResourceHandle h = HandleTo(a, Type("Vec3"));
  EXPECT_EQ(h.resolve(), nullptr) << "a slot without an object";
  // Generation 7 differs from the slot's 1, so a walk that wrote to the handle would be noticed.
  ResourceHandle unchanged{a, 7, 3};
  modloader_walk_tree(&unchanged, nullptr, Type("Vec3"));
  EXPECT_EQ(unchanged.generation, 7);
  modloader_walk_tree(&unchanged, a, Type("Rgb"));
  EXPECT_EQ(unchanged.generation, 7) << "no match leaves the handle";
  modloader_destroy_pool(pool);

  // Exact names only; the first registered record wins.
  const char* names[] = {"Chaser", "Chase", "Chaser"};
  ExportRecord table;
  // The generation serves as a tag, 0 to 2, that tells which entry a lookup returned. Entries
  // point at the elements of names, so that array must outlive the table.
  for (int i = 0; i < 3; ++i) growable_array_push(table.shapes, ExportEntry{ResourceHandle{default_slot(), static_cast<std::uint16_t>(i), 0}, &names[i]});
  EXPECT_EQ(export_find_by_name(table, "Chaser").generation, 0);
  EXPECT_EQ(export_find_by_name(table, "Chase").generation, 1);
  EXPECT_EQ(export_find_by_name(table, "Chas").slot, default_slot());
  EXPECT_EQ(export_find_by_name(table, "Chas").resolve(), nullptr);
  // An empty range right at the end is valid and returns 1. The next call asks for two entries
  // from index 2 of 3; it returns 0 and removes nothing, not even the one that is there.
  EXPECT_EQ(export_table_remove_range(&table.shapes, 3, 0), 1) << "first = size, number 0";
  EXPECT_EQ(export_table_remove_range(&table.shapes, 2, 2), 0) << "more than are left";
  EXPECT_EQ(table.shapes.size, 3u);
  EXPECT_EQ(export_table_remove_range(&table.shapes, 0, 1), 1);
  EXPECT_EQ(table.shapes.size, 2u);
  // With entry 0 gone, the second "Chaser", tag 2, becomes the first match.
  EXPECT_EQ(export_find_by_name(table, "Chaser").generation, 2);
}

}  // namespace
