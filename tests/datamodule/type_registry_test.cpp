// Loader initialisation: declaration faults are each reported with file and line and fail the
// build; a sound registry builds the type table the linker relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"

namespace {

using namespace title;

// Stands in each descriptor as its file. The line numbers in the members and descriptors below are
// made up, and the expected diagnostics must repeat them.
constexpr const char* kFile = "test_types.h";

// Member lists carry no count, so each one must finish with this entry.
TypeMember End() { return {nullptr, nullptr, 0, kMemberEnd, 0}; }
// Fills in what the cases have in common. The member array is passed by pointer, so it must
// outlive every build that uses the descriptor.
TypeDescriptor Desc(const char* name, const TypeMember* members, std::uint32_t size, std::uint32_t line) {
  return {nullptr, name, size, members, 4, type_callback_nop, type_callback_nop, kFile, line, 0};
}

// Test-only primitives and types, so the title's own descriptors stay untouched.
const TypeMember kInt32Members[] = {{nullptr, nullptr, kPrimInt32, kMemberPrimitiveDecl, 1}, End()};
const TypeMember kUInt16Members[] = {{nullptr, nullptr, kPrimUInt16, kMemberPrimitiveDecl, 2}, End()};

// The expected texts are matched by position, and their number must equal the number of
// diagnostics.
struct Case {
  const char* what;
  std::vector<std::string> expected;  // one substring per diagnostic line, in order
};

class DeclarationFaults : public ::testing::Test {
 protected:
  // Descriptors are made afresh for each test, because a build writes its result into their entry
  // field.
  void SetUp() override {
    int32_ = Desc("int32", kInt32Members, 4, 1);
    uint16_ = Desc("uint16", kUInt16Members, 2, 2);
  }
  // Registers the two primitives ahead of the given types and builds from a local registry, so the
  // title's own registry plays no part. Returns the diagnostics for Expect to compare.
  std::vector<std::string> Build(std::vector<TypeDescriptor*> types) {
    TypeRegistry reg;
    type_registry_add_to(reg, &int32_);
    type_registry_add_to(reg, &uint16_);
    for (TypeDescriptor* d : types) type_registry_add_to(reg, d);
    std::vector<std::string> diags;
    LoaderState* state = loader_build_state_from(reg, &diags);
    EXPECT_EQ(state, nullptr) << "a faulty registry must not build";
    // A failed build must leave no descriptor pointing into a table that was given up.
    for (std::uint32_t i = 0; i < reg.count; ++i) EXPECT_EQ(reg.entries[i]->entry, nullptr);
    loader_free_state(state, reg);
    return diags;
  }
  void Expect(const Case& c, const std::vector<std::string>& diags) {
    // The counts must agree before the loop, which uses one index for both lists. The assertion
    // leaves only this helper, so later cases still run.
    ASSERT_EQ(diags.size(), c.expected.size()) << c.what << (diags.empty() ? "" : ": " + diags.front());
    for (std::size_t i = 0; i < diags.size(); ++i) {
      EXPECT_NE(diags[i].find(kFile), std::string::npos) << c.what << ": " << diags[i];
      EXPECT_NE(diags[i].find(c.expected[i]), std::string::npos) << c.what << ": " << diags[i];
    }
  }
  TypeDescriptor int32_, uint16_;
};

TEST_F(DeclarationFaults, EachFaultIsReportedWithFileAndLineAndFailsTheBuild) {
  // Duplicate field name (two lines: the second field and the first).
  const TypeMember dup_name[] = {{"a", &int32_, 0, MakeCodeWord(0, 0), 11}, {"a", &int32_, 0, MakeCodeWord(0, 4), 12}, End()};
  // Offsets 0 and 4 fill the 8 bytes without overlap, so the repeated name is the only fault.
  TypeDescriptor t1 = Desc("DupName", dup_name, 8, 10);
  // One fault gives two lines: the second field with its own line number, then a pointer back to
  // the first.
  Expect({"duplicate field name", {"test_types.h:12: type 'DupName' member 'a': field name used twice", "first field named 'a'"}},
         Build({&t1}));

  // Two fields at one offset.
  const TypeMember same_offset[] = {{"a", &int32_, 0, MakeCodeWord(0, 0), 21}, {"b", &int32_, 0, MakeCodeWord(0, 0), 22}, End()};
  // Here the names differ and both fields sit at offset 0. The report goes to the later field and
  // names the earlier one.
  TypeDescriptor t2 = Desc("SameOffset", same_offset, 4, 20);
  Expect({"two fields at one offset", {"test_types.h:22: type 'SameOffset' member 'b': field at the offset of 'a'", "is at offset 0"}},
         Build({&t2}));

  // A code-0 field whose type is a record.
  const TypeMember empty[] = {End()};
  // A list with nothing but the end entry declares a record without fields, which is itself valid.
  TypeDescriptor rec = Desc("Inner", empty, 4, 30);
  const TypeMember not_prim[] = {{"inner", &rec, 0, MakeCodeWord(0, 0), 31}, End()};
  TypeDescriptor t3 = Desc("NotPrim", not_prim, 4, 32);
  Expect({"code-0 field of a record type", {"test_types.h:31: type 'NotPrim' member 'inner': value field of a type that is not a primitive"}},
         Build({&rec, &t3}));

  // A flag set with flag values but no storage type.
  const TypeMember flags[] = {{"one", nullptr, 1, kMemberFlagValue, 41}, End()};
  TypeDescriptor t4 = Desc("Bits", flags, 4, 40);
  Expect({"flag set without storage", {"test_types.h:40: type 'Bits': flag set without an integer storage type"}}, Build({&t4}));

  // Identifiers: a type name with a leading digit, a member name with a double underscore.
  const TypeMember bad_member[] = {{"a__b", &int32_, 0, MakeCodeWord(0, 0), 51}, End()};
  TypeDescriptor t5 = Desc("9Bad", empty, 4, 50);
  TypeDescriptor t6 = Desc("Good", bad_member, 4, 52);
  // Two faulty types in one build give two lines in registration order, so the first fault does
  // not end the checking.
  Expect({"bad identifiers", {"test_types.h:50: type '9Bad': type name is not an identifier",
                              "test_types.h:51: type 'Good' member 'a__b': member name is not an identifier"}},
         Build({&t5, &t6}));

  // A child that is not a record.
  const TypeMember prim_child[] = {{"base", &int32_, 0, MakeCodeWord(kMemberChild, 0), 61}, End()};
  // int32 is a sound type but a primitive, and only a record can serve as a child.
  TypeDescriptor t7 = Desc("PrimChild", prim_child, 4, 60);
  Expect({"child not a record", {"test_types.h:61: type 'PrimChild' member 'base': child type is not a record"}}, Build({&t7}));

  // The same descriptor registered twice.
  TypeDescriptor t8 = Desc("Twice", empty, 4, 70);
  Expect({"double registration", {"test_types.h:70: type 'Twice': registered twice"}}, Build({&t8, &t8}));
}

TEST_F(DeclarationFaults, The513thRegistrationIsDroppedWithADiagnostic) {
  // One descriptor more than the registry can hold. Static storage keeps this large array off the
  // stack.
  static TypeDescriptor many[kTypeRegistryCapacity + 1];
  const TypeMember empty[] = {End()};
  TypeRegistry reg;
  for (std::uint32_t i = 0; i < kTypeRegistryCapacity; ++i) {
    many[i] = Desc("T", empty, 4, i);
    type_registry_add_to(reg, &many[i]);
  }
  std::vector<std::string> diags;
  // Capture starts only after the registry is full, so the list holds just the diagnostic of the
  // extra type.
  set_data_diagnostic_capture(&diags);
  many[kTypeRegistryCapacity] = Desc("Extra", empty, 4, 999);
  type_registry_add_to(reg, &many[kTypeRegistryCapacity]);
  // Must be undone before the function returns, as the capture points to a local vector.
  set_data_diagnostic_capture(nullptr);
  // The extra type was not stored and nothing was pushed out to make room for it.
  EXPECT_EQ(reg.count, kTypeRegistryCapacity);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_NE(diags[0].find("test_types.h:999: type 'Extra'"), std::string::npos) << diags[0];
  EXPECT_NE(diags[0].find("full"), std::string::npos) << diags[0];
}

// Has no work to do; the test only checks that its address reaches the type entry.
void Visit(std::uint32_t, ModuleSlot*, void*, void*) {}

// Covers the successful path with one record that uses a child, a plain value, an enum, a flag set
// and a visit entry, then reads the built table back.
TEST_F(DeclarationFaults, ASoundRegistryBuildsClassesCodesChildrenAndFlagStorage) {
  const TypeMember colour[] = {{"red", nullptr, 1, kMemberEnumValue, 81}, {"blue", nullptr, 7, kMemberEnumValue, 82}, End()};
  TypeDescriptor en = Desc("Colour", colour, 4, 80);
  // The storage entry makes this a flag set held in a uint16, so the descriptor's size is 2, not
  // 4.
  const TypeMember bits[] = {{nullptr, &uint16_, 0, kMemberFlagStorage, 91}, {"x", nullptr, 1, kMemberFlagValue, 92},
                             {"y", nullptr, 4, kMemberFlagValue, 93}, End()};
  TypeDescriptor fl = Desc("Bits", bits, 2, 90);
  const TypeMember empty[] = {End()};
  // With size 0 the base takes no room, so field n may also start at offset 0 in the record below.
  TypeDescriptor base = Desc("Base", empty, 0, 100);
  TypeMember rec[] = {{"base", &base, 0, MakeCodeWord(kMemberChild, 0), 111},
                      {"n", &int32_, 0, MakeCodeWord(kMemberValueOfType, 0), 112},   // rewritten to 0
                      {"c", &en, 0, MakeCodeWord(kMemberValueOfType, 4), 113},       // rewritten to 1
                      {"f", &uint16_, 0, MakeCodeWord(kMemberFlags, 8), 114},
                      {nullptr, nullptr, 0, kMemberVisit, 115},
                      End()};
  // The flag field has uint16_ in its initialiser and its flag set here; the built field must then
  // refer to the entry of fl. The list is not const, so that these two entries can be completed.
  rec[3].value_type = &fl;
  rec[4].visit = Visit;
  // The fields start at 0, 4 and 8, and the last takes 2 bytes, so they end at 10, within the size
  // of 12.
  TypeDescriptor r = Desc("Rec", rec, 12, 110);

  TypeRegistry reg;
  for (TypeDescriptor* d : {&int32_, &uint16_, &en, &fl, &base, &r}) type_registry_add_to(reg, d);
  std::vector<std::string> diags;
  LoaderState* state = loader_build_state_from(reg, &diags);
  ASSERT_NE(state, nullptr) << (diags.empty() ? "" : diags.front());
  EXPECT_TRUE(diags.empty());

  const TypeEntry* e = type_table_find(state, "Rec");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type_class(), kClassRecord);
  // The child and the visit entry are kept apart from the fields: the list yields one child, one
  // visit routine and three fields.
  EXPECT_EQ(e->child_count(), 1u);
  EXPECT_EQ(e->field_count(), 3u);
  EXPECT_EQ(e->visit, &Visit);
  // Both n and c were declared with the same general code; the build replaces it according to the
  // class of the field's type.
  EXPECT_EQ(CodeOf(type_find_field(e, "n")->code_word), kMemberPrimitive);
  EXPECT_EQ(CodeOf(type_find_field(e, "c")->code_word), kMemberEnum);
  EXPECT_EQ(type_find_field(e, "f")->flag_set, fl.entry);
  EXPECT_EQ(OffsetOf(type_find_field(e, "f")->code_word), 8u);
  EXPECT_EQ(type_find_field(e, "missing"), nullptr);
  EXPECT_EQ(type_table_find(state, "Colour")->type_class(), kClassEnum);
  // Enumerators are looked up by name just as record fields are, and their code tells them apart.
  EXPECT_EQ(CodeOf(type_find_field(type_table_find(state, "Colour"), "blue")->code_word), kMemberEnumerator);
  EXPECT_EQ(type_table_find(state, "Bits")->type_class(), kClassFlags);
  EXPECT_EQ(type_table_find(state, "Bits")->primitive_code(), kPrimUInt16);
  EXPECT_EQ(type_table_find(state, "int32")->primitive_code(), kPrimInt32);
  EXPECT_EQ(type_table_find(state, "Nope"), nullptr);
  // Releases the table and clears the entry pointers in the descriptors, so e and the other
  // entries must not be used after this.
  loader_free_state(state, reg);
  EXPECT_EQ(r.entry, nullptr);
}

TEST(TypeRegistry, TheTitleSchemaBuildsOnceAndCountsLaterInitialisations) {
  ASSERT_EQ(modloader_init(), 1);
  const LoaderState* state = modloader_state();
  ASSERT_EQ(modloader_init(), 1);
  // A repeated initialisation succeeds and keeps the same state, so type entries obtained earlier
  // remain usable.
  EXPECT_EQ(modloader_state(), state);
  EXPECT_EQ(state->type_count, kBuiltinTypeCount + kTitleTypeCount);
  // The position constants index the title's types directly, so they must stay in step with the
  // registration order.
  EXPECT_STREQ(title_type_entry(kShapeRefPosition)->name, "ShapeRef");
  EXPECT_STREQ(title_type_entry(kShapeSetPosition)->name, "ShapeSet");
  EXPECT_STREQ(title_type_entry(kTextEntryPosition)->name, "TextEntry");
  // The set has exactly as many fields as the constant says, which the loops over its members
  // depend on.
  EXPECT_EQ(title_type_entry(kShapeSetPosition)->field_count(), kShapeSetMemberCount);
  // The kinds share a base at offset 0, so a pointer to any kind is a pointer to its base.
  EXPECT_EQ(type_table_find(state, "ArcElement")->children[0].type, type_table_find(state, "ShapeElement"));
  EXPECT_EQ(type_table_find(state, "ArcElement")->children[0].offset, 0u);
}

TEST(TypeRegistry, IdentifierRules) {
  // The flag lifts only the ban on a double underscore: "a__b" is the one text listed both ways.
  // Empty and null texts are rejected without a crash, and so is a letter outside ASCII.
  struct Row {
    const char* text;
    bool allow_double;
    bool valid;
  } rows[] = {{"abc", false, true},    {"_a1", false, true},  {"A_b_c", false, true}, {"1a", false, false},
              {"", false, false},      {"a-b", false, false}, {"a__b", false, false}, {"a__b", true, true},
              {nullptr, false, false}, {"é", false, false}};
  // A null text is printed as "null", since a null char pointer must not be streamed.
  for (const Row& r : rows) EXPECT_EQ(identifier_is_valid(r.text, r.allow_double), r.valid) << (r.text ? r.text : "null");
}

}  // namespace
