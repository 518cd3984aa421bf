/*
 * Checks how global objects are built from blocks of indexed initializers and taken down through a
 * list of exit routines. Blocks are merged into one sequence ordered by index, and an ambiguous
 * sequence is refused before anything runs. A small catalogue of tunables, command entries and a
 * variable reference shows that building an entry links it into the ring around
 * `named_var_registry` and registers its exit, which unlinks it again. The last tests use the
 * title's real blocks. Registry, exit list and generator are process-wide, so the fixture empties
 * the first two around each test.
 */
#include "foundation/global_construction.h"
#include "globals/initializer_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/datamodule/data_module_load.h"
#include "foundation/random.h"
#include "foundation/global_families.h"

namespace title {
namespace {

// Shared log of what ran, in order: initializers and exit routines both append their numbers here.
std::vector<int> ran;

class GlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This comes before the registry is reset because the exit routines unlink entries from the
    // ring, and they need its links intact to do so.
    globals_run_exit_routines();  // empties the exit list
    named_var_registry = NamedVar{};
    named_var_registry_changed = 0;
    ran.clear();
  }
  // The catalogue's entries are reused by several tests, so none may stay linked or registered
  // when a test ends, even if it stopped at a failed assertion.
  void TearDown() override { globals_run_exit_routines(); }
};

// Initializers are plain function pointers with no argument, so the number to record is carried as
// a template parameter.
template <int N>
void Record() {
  ran.push_back(N);
}

TEST_F(GlobalsTest, InitializersRunByIndexWhateverTheOrderOfTheBlocks) {
  const GlobalInitializer late[] = {{300, Record<300>}, {301, Record<301>}};
  const GlobalInitializer early[] = {{2, Record<2>}, {45, Record<45>}, {212, Record<212>}};
  // The block with the higher indices comes first on purpose; running the blocks as listed would
  // give 300 before 2.
  const InitializerBlock blocks[] = {late, early};
  ASSERT_TRUE(globals_construct(blocks));
  EXPECT_EQ(ran, (std::vector<int>{2, 45, 212, 300, 301}));
}

TEST_F(GlobalsTest, AnAmbiguousSequenceRunsNothing) {
  const GlobalInitializer a[] = {{7, Record<1>}};
  // Index 7 appears in both blocks, so the order of the two is undefined. Index 3 is valid on its
  // own and still must not run.
  const GlobalInitializer b[] = {{3, Record<3>}, {7, Record<2>}};
  const InitializerBlock duplicate[] = {a, b};
  EXPECT_FALSE(globals_construct(duplicate));
  const GlobalInitializer missing[] = {{1, Record<1>}, {2, nullptr}};
  const InitializerBlock with_null[] = {missing};
  EXPECT_FALSE(globals_construct(with_null));
  // The valid entries 3 and 1 have not run either, so the whole sequence is checked before the
  // first call.
  EXPECT_TRUE(ran.empty());
}

// A small catalogue built with the families, the registry head after every entry as in the title.
TunableFloat speed;
TunableInt level;
TunableInt budget;
TunableFlag enabled;
CommandEntry bump_one;
CommandEntry bump_two;
TunableVec4 colour;
TunableVec3 offset;
NamedVarRefInt spawn_code;
int32_t spawn_code_storage;
int32_t bumps;

void Bump(int32_t argument) { bumps += argument; }

void BuildSpeed() { global_float_tunable(speed, "speed", 7.0f, 1.0f, 5.0f); }
void BuildLevel() { global_int_tunable(level, "level", -1, -1, 19); }
void BuildBudget() { global_inline_int_tunable(budget, "budget", 400); }
void BuildEnabled() { global_flag_tunable(enabled, "enabled", true); }
void BuildBumpOne() { global_command_entry(bump_one, "bump_one", Bump, 1); }
void BuildBumpTwo() { global_command_entry(bump_two, "bump_two", Bump, 2); }
void BuildColour() { global_vec4_tunable(colour, "colour", 0.1f, 0.2f, 0.3f, 1.0f); }
void BuildOffset() { global_vec3_tunable(offset, "offset", 1.0f, 2.0f, 0.0f); }
void BuildSpawnCode() {
  global_var_ref_int(spawn_code, "spawn_code", &spawn_code_storage, 19);
}

// Rows 10 to 18 link themselves to the registry head before row 432 builds it, so building the
// head must keep the links it finds.
const GlobalInitializer kCatalogue[] = {
    {10, BuildSpeed},    {11, BuildLevel},     {12, BuildBudget},
    {13, BuildEnabled},  {14, BuildBumpOne},   {15, BuildBumpTwo},
    {16, BuildColour},   {17, BuildOffset},    {18, BuildSpawnCode},
    {432, global_registry_head},
};
// This must list the same order as rows 10 to 18 of `kCatalogue`, since both ring walks and the
// exit test compare against it.
const std::vector<const NamedVar*> kInIndexOrder = {&speed,    &level,    &budget,
                                                    &enabled,  &bump_one, &bump_two,
                                                    &colour,   &offset,   &spawn_code};

TEST_F(GlobalsTest, FamiliesBuildTheirGlobalsAndTheHeadKeepsTheRingInIndexOrder) {
  const InitializerBlock blocks[] = {kCatalogue};
  ASSERT_TRUE(globals_construct(blocks));

  std::vector<const NamedVar*> forward, backward;
  // The ring is walked both ways because `next` and `prev` are separate links, and a mistake in
  // one would not show in the other.
  for (const NamedVar* v = named_var_registry.next; v != &named_var_registry; v = v->next) {
    forward.push_back(v);
  }
  for (const NamedVar* v = named_var_registry.prev; v != &named_var_registry; v = v->prev) {
    backward.push_back(v);
  }
  EXPECT_EQ(forward, kInIndexOrder);
  EXPECT_EQ(backward, std::vector<const NamedVar*>(kInIndexOrder.rbegin(), kInIndexOrder.rend()));
  // Nine entries and the head each register one exit routine, ten in all.
  EXPECT_EQ(globals_exit_count(), kInIndexOrder.size() + 1);

  // A default outside its range is kept; only the range words hold the range.
  EXPECT_EQ(speed.value, 7.0f);
  EXPECT_EQ(speed.default_value, 7.0f);
  EXPECT_EQ(speed.min, 1.0f);
  EXPECT_EQ(speed.max, 5.0f);
  EXPECT_EQ(speed.flags, kNamedVarHasRange);
  EXPECT_EQ(level.value, -1);
  EXPECT_EQ(level.min, -1);
  EXPECT_EQ(level.max, 19);
  EXPECT_EQ(level.flags, kNamedVarHasRange);
  EXPECT_EQ(budget.value, 400);
  EXPECT_EQ(budget.flags, 0u) << "an inline int tunable has no range";
  EXPECT_EQ(budget.min, 0);
  EXPECT_EQ(budget.max, 0);
  EXPECT_EQ(enabled.value, 1);
  EXPECT_EQ(enabled.default_value, 1);
  EXPECT_EQ(enabled.flags, 0u);
  EXPECT_NE(bump_one.name, bump_two.name);
  EXPECT_EQ(bump_one.routine, bump_two.routine);
  // Two commands can share a routine and differ only in name and argument: `bump_one` passes 1 and
  // `bump_two` passes 2.
  EXPECT_EQ(bump_two.argument, 2);
  EXPECT_EQ(colour.value[3], 1.0f);
  EXPECT_EQ(colour.default_value[2], 0.3f);
  EXPECT_EQ(colour.extra, kVec4ModifierExtra);
  EXPECT_EQ(offset.default_value[1], 2.0f);
  EXPECT_EQ(spawn_code.klass, NamedVarClass::kNamedVarRefInt);
  // The value 19 is the default given at construction, held in the entry itself; `storage` only
  // points at the variable.
  EXPECT_EQ(spawn_code.value, 19);
  EXPECT_EQ(spawn_code.default_value, 19);
  EXPECT_EQ(spawn_code.storage, &spawn_code_storage);
}

TEST_F(GlobalsTest, ExitRunsLastRegisteredFirstAndLeavesEveryEntryLinkedToItself) {
  const InitializerBlock blocks[] = {kCatalogue};
  ASSERT_TRUE(globals_construct(blocks));
  globals_run_exit_routines();
  EXPECT_EQ(globals_exit_count(), 0u);
  EXPECT_EQ(named_var_registry.next, &named_var_registry) << "the head left first";
  // An unlinked entry points at itself in both directions, so no entry keeps a pointer to a
  // neighbour that has already left.
  for (const NamedVar* v : kInIndexOrder) {
    EXPECT_EQ(v->next, v) << v->name;
    EXPECT_EQ(v->prev, v) << v->name;
  }
}

void LogExit(void* object) { ran.push_back(*static_cast<int*>(object)); }

TEST_F(GlobalsTest, ExitRoutinesRunInReverseOrderOfRegistration) {
  // The exit list keeps the addresses of these ids. They are static so that the addresses stay
  // valid if `TearDown` has to run the routines after the test has returned.
  static int ids[] = {1, 2, 3};
  for (int& id : ids) globals_atexit(LogExit, &id);
  globals_run_exit_routines();
  EXPECT_EQ(ran, (std::vector<int>{3, 2, 1}));
}

TEST_F(GlobalsTest, TheTitleSequenceRunsOnceAndClearsTheGeneratorsIndex) {
  // 77 is just a marker different from 0: the first construction must clear it, and the refused
  // second one must leave it alone.
  game_rng.index = 77;
  // The title's sequence can run once per process, so this expects that no earlier test in the
  // same process has built it.
  EXPECT_TRUE(globals_construct_title());
  EXPECT_TRUE(globals_title_constructed());
  EXPECT_EQ(game_rng.index, 0);
  EXPECT_EQ(named_var_registry.klass, NamedVarClass::kNamedVar) << "the head is built";
  game_rng.index = 77;
  EXPECT_FALSE(globals_construct_title());
  EXPECT_EQ(game_rng.index, 77);
}

// The engine's and the loader's rows close the title's own catalogue: from the first of them on,
// the walk runs 412 to 435, each once, in index order, although their blocks list them out of
// order; only the two command entries for scripted runs (436, 437) come after them.
TEST(TitleSequence, TheAudioEngineAndLoaderRowsRunInIndexOrderAtTheEnd) {
  // Only the order is examined here; none of the title's initializers is called.
  const std::optional<std::vector<GlobalInitializer>> walk =
      globals_sequence(TitleInitializerBlocks());
  ASSERT_TRUE(walk.has_value());
  const auto first = std::find_if(walk->begin(), walk->end(),
                                  [](const GlobalInitializer& g) { return g.index >= 412; });
  std::vector<int> tail;
  // Everything after the first match is copied without filtering, so a duplicate, a gap or a lower
  // index appearing late makes the comparison fail.
  for (auto it = first; it != walk->end(); ++it) tail.push_back(it->index);
  std::vector<int> expected;
  for (int i = 412; i <= 437; ++i) expected.push_back(i);
  EXPECT_EQ(tail, expected);
}

// Row 431 only registers the reload queue's release: at exit every image still queued loses the
// queue's reference and the queue is emptied; with nothing queued nothing is released.
TEST_F(GlobalsTest, TheReloadQueueRowReleasesWhatIsStillQueuedAtExit) {
  const std::optional<std::vector<GlobalInitializer>> walk =
      globals_sequence(TitleInitializerBlocks());
  ASSERT_TRUE(walk.has_value());
  // The lookup returns the end iterator for an absent index, so both rows are asserted to exist
  // before they are dereferenced below.
  auto row = [&](int index) {
    return std::find_if(walk->begin(), walk->end(),
                        [index](const GlobalInitializer& g) { return g.index == index; });
  };
  ASSERT_NE(row(430), walk->end());
  ASSERT_NE(row(431), walk->end());
  for (const int queued : {0, 2}) {
    SCOPED_TRACE(::testing::Message() << queued << " images queued");
    row(430)->construct();  // the loader's lock
    row(431)->construct();
    // Each of the two rows registers one exit. Exits run in reverse, so the queue is released
    // before the exit of row 430 runs. On the second pass, a count of 2 also shows that the first
    // pass left nothing behind.
    EXPECT_EQ(globals_exit_count(), 2u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    std::vector<SharedImageBlock*> images;
    for (int i = 0; i < queued; ++i) {
      images.push_back(shared_image_create("queued", bytes, sizeof bytes));
      // Creating an image gives the test one reference and pushing it adds another, so the block
      // outlives the queue's release and its count can still be read.
      ASSERT_TRUE(modloader_queue_push(images.back()));
      EXPECT_EQ(images.back()->references.load(), 2) << "ours and the queue's";
    }
    EXPECT_EQ(modloader_queue_size(), static_cast<uint32_t>(queued));
    globals_run_exit_routines();
    EXPECT_EQ(modloader_queue_size(), 0u);
    for (SharedImageBlock* image : images) {
      EXPECT_EQ(image->references.load(), 1) << "the queue's reference was released";
      // The test gives up its own reference last; reading the count after this would touch an
      // image it no longer holds.
      shared_image_release(image);
    }
  }
}

}  // namespace
}  // namespace title
