/*
 * Tests the registry of named variables, a doubly linked ring closed by the global
 * named_var_registry. Constructing a variable links it at the end and destroying it joins its
 * neighbours, and both set named_var_registry_changed. The ring has to work whether the variables
 * or the sentinel are constructed first, and whichever is destroyed first. The later tests cover
 * the typed constructors, whose trailing modifiers adjust range, text or extra value after the
 * defaults are in place.
 */
#include "foundation/named_var.h"

#include <gtest/gtest.h>

#include <vector>

namespace title {
namespace {

// Each test starts from the zero-filled registry of a fresh process.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous test's variables lived on its stack, so links left over from it would dangle.
    named_var_registry = NamedVar{};
    named_var_registry_changed = 0;
  }

  // Needs a ring that has been linked at least once: in the zero-filled registry next is null,
  // which is not the sentinel's address, and the loop would follow it.
  static std::vector<const NamedVar*> WalkNext() {
    std::vector<const NamedVar*> out;
    for (const NamedVar* v = named_var_registry.next; v != &named_var_registry; v = v->next) {
      out.push_back(v);
      if (out.size() > 100) break;  // a broken ring must not hang the test
    }
    return out;
  }
  // Walking backwards as well catches an unlink or insert that repairs only one of the two
  // directions.
  static std::vector<const NamedVar*> WalkPrev() {
    std::vector<const NamedVar*> out;
    for (const NamedVar* v = named_var_registry.prev; v != &named_var_registry; v = v->prev) {
      out.push_back(v);
      if (out.size() > 100) break;
    }
    return out;
  }
};

TEST_F(RegistryTest, VariablesBuiltBeforeTheSentinelStayInConstructionOrderBothWays) {
  TunableFlag a{};
  TunableInt b{};
  TunableFloat c{};
  named_var_construct(a, "a", kNamedVarFlag);
  const int32_t b_default = 400;
  tunable_var_construct_int(b, "b", &b_default);
  const float c_default = 2.5f;
  tunable_var_construct_float(c, "c", &c_default);

  named_var_registry_changed = 0;
  // The sentinel is constructed last, over links the three variables have already made. It may set
  // its own name and type, but resetting next and prev here would lose a, b and c.
  named_var_construct(named_var_registry, nullptr, kNamedVarSentinel);

  EXPECT_EQ(named_var_registry_changed, 0) << "constructing a type-0 object touches no mark";
  EXPECT_EQ(WalkNext(), (std::vector<const NamedVar*>{&a, &b, &c}));
  EXPECT_EQ(WalkPrev(), (std::vector<const NamedVar*>{&c, &b, &a}));
  EXPECT_EQ(named_var_registry.name, nullptr);
  EXPECT_EQ(named_var_registry.type, kNamedVarSentinel);
}

TEST_F(RegistryTest, TypeZeroObjectIsNotLinked) {
  TunableFlag a{};
  named_var_construct(a, "a", kNamedVarFlag);
  NamedVar loose{};
  named_var_construct(loose, "loose", kNamedVarSentinel);
  EXPECT_EQ(loose.next, nullptr);
  EXPECT_EQ(loose.prev, nullptr);
  EXPECT_EQ(WalkNext(), (std::vector<const NamedVar*>{&a}));
}

TEST_F(RegistryTest, UnlinkingRelinksNeighboursAndEveryLinkAndUnlinkSetsTheMark) {
  TunableFlag a{}, b{}, c{};
  for (auto* v : {&a, &b, &c}) {
    // Cleared on each round, so that every link has to set the mark itself and cannot pass on the
    // one before.
    named_var_registry_changed = 0;
    named_var_construct(*v, "v", kNamedVarFlag);
    EXPECT_EQ(named_var_registry_changed, 1);
  }

  named_var_registry_changed = 0;
  named_var_destroy(b);
  EXPECT_EQ(named_var_registry_changed, 1);
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.prev, &a);
  // With both links pointing to itself, a removed member no longer refers to neighbours that may
  // be destroyed before it.
  EXPECT_EQ(b.next, &b) << "the unlinked member points to itself";
  EXPECT_EQ(b.prev, &b);
  EXPECT_EQ(b.klass, NamedVarClass::kNamedVar);

  named_var_destroy(a);
  named_var_registry_changed = 0;
  named_var_destroy(c);
  EXPECT_EQ(named_var_registry_changed, 1);
  EXPECT_EQ(named_var_registry.next, &named_var_registry) << "the last member leaves an empty ring";
  EXPECT_EQ(named_var_registry.prev, &named_var_registry);
}

TEST_F(RegistryTest, SentinelDestroyedFirstLeavesTheMembersToUnlinkFromEachOther) {
  TunableFlag a{}, b{};
  named_var_construct(a, "a", kNamedVarFlag);
  named_var_construct(b, "b", kNamedVarFlag);
  // Static objects are destroyed in the reverse order of their construction, so a sentinel
  // constructed last is the first to go.
  named_var_construct(named_var_registry, nullptr, kNamedVarSentinel);

  named_var_destroy(named_var_registry);  // exit runs the sentinel's routine first
  EXPECT_EQ(named_var_registry.next, &named_var_registry);
  // The sentinel stood between b and a. Once it has left, the two close the ring between
  // themselves, and destroying b then leaves a alone, pointing to itself.
  EXPECT_EQ(a.prev, &b);
  EXPECT_EQ(b.next, &a);
  named_var_destroy(b);
  EXPECT_EQ(a.next, &a);
  EXPECT_EQ(a.prev, &a);
}

TEST_F(RegistryTest, FloatRangeModifiersRunInOrderAndTheLaterOneWins) {
  const float def = 7.0f;  // outside the range: kept, never clamped
  TunableFloat plain{}, ranged{};
  tunable_var_construct_float(plain, "plain", &def);
  EXPECT_EQ(plain.flags, 0u);
  EXPECT_EQ(plain.min, 0.0f);
  EXPECT_EQ(plain.max, 0.0f);

  // Modifiers apply from left to right: the range 1 to 2 is set, the empty modifier changes
  // nothing, and 3 to 4 overwrites the first range. The default 7 lies above both and stays.
  tunable_var_construct_float(ranged, "ranged", &def, TunableRangeModifier(1.0f, 2.0f),
                              tunable_modifier_none(), TunableRangeModifier(3.0f, 4.0f));
  EXPECT_EQ(ranged.flags, kNamedVarHasRange);
  EXPECT_EQ(ranged.min, 3.0f);
  EXPECT_EQ(ranged.max, 4.0f);
  EXPECT_EQ(ranged.value, 7.0f);
  EXPECT_EQ(ranged.default_value, 7.0f);
  EXPECT_EQ(ranged.klass, NamedVarClass::kTunableVar);
  EXPECT_EQ(ranged.type, kNamedVarFloat);
}

// The default equals the lower bound, and a detour through an unsigned type would show up in the
// checks on -1.
TEST_F(RegistryTest, IntRangeKeepsNegativeBoundsAndDefault) {
  const int32_t def = -1;
  TunableInt v{};
  tunable_var_construct_int(v, "v", &def, TunableIntRangeModifier(-1, 19));
  EXPECT_EQ(v.value, -1);
  EXPECT_EQ(v.default_value, -1);
  EXPECT_EQ(v.min, -1);
  EXPECT_EQ(v.max, 19);
  EXPECT_EQ(v.flags, kNamedVarHasRange);
}

TEST_F(RegistryTest, ExtraModifierChangesOnlyFourFloatVariables) {
  TunableVec4 colour{};
  tunable_var_construct_vec4(colour, "colour", 0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_EQ(colour.extra, 1.0f) << "kUnit before any modifier";
  TunableVec4 tinted{};
  tunable_var_construct_vec4(tinted, "tinted", 1, 2, 3, 4, TunableVec4Modifier(9.0f));
  EXPECT_EQ(tinted.extra, 9.0f);
  // The fourth component stays 4 while extra becomes 9, so the two are separate fields. In the
  // first variable both are 1, which would not tell them apart.
  EXPECT_EQ(tinted.value[3], 4.0f);
  EXPECT_EQ(tinted.default_value[0], 1.0f);

  const float def = 5.0f;
  TunableFloat f{};
  // A plain float accepts this modifier too, but it leaves extra and the flags at zero.
  tunable_var_construct_float(f, "f", &def, TunableExtraModifier(9.0f));
  EXPECT_EQ(f.extra, 0.0f);
  EXPECT_EQ(f.flags, 0u);
}

TEST_F(RegistryTest, TextModifierReplacesTheSecondText) {
  const float def = 0.0f;
  TunableFloat f{};
  tunable_var_construct_float(f, "f", &def);
  EXPECT_STREQ(f.text, kNamedVarDefaultText);
  static const char kHelp[] = "help";
  tunable_var_construct_float(f, "f", &def, TunableTextModifier(kHelp));
  // Compares addresses, not characters: the variable keeps the pointer it was given, so the text
  // must live as long as the variable does. Hence the static array.
  EXPECT_EQ(f.text, kHelp);
}

TEST_F(RegistryTest, ReferenceVariableAndItsDeletingDestruction) {
  int32_t storage = 0;
  // Allocated with new because named_var_ref_delete frees the object as well as unlinking it.
  auto* ref = new NamedVarRefInt{};
  named_var_ref_construct(*ref, "ref", &storage);
  EXPECT_EQ(ref->type, kNamedVarReference);
  EXPECT_EQ(ref->klass, NamedVarClass::kNamedVarRef);
  EXPECT_EQ(ref->storage, &storage);
  EXPECT_EQ(WalkNext(), (std::vector<const NamedVar*>{ref}));

  named_var_registry_changed = 0;
  named_var_ref_delete(ref, 1);  // frees it; the sanitizer builds catch a leak or a bad free
  EXPECT_EQ(named_var_registry_changed, 1);
  // From here on only the registry may be read, as ref points to freed memory.
  EXPECT_TRUE(WalkNext().empty());
}

}  // namespace
}  // namespace title
