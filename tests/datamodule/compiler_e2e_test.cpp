// The content compiler as the build runs it: bad sources fail with "file:line: message", a
// non-zero exit and no output file; `--check` lists the shipped module.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
using prismora::test::TempDir;

// Result of one compiler run. status is what pclose returned, a wait status and not a plain exit
// code, so the tests compare it with 0 and with no other number. output holds stdout and stderr
// mixed in the order they arrived.
struct DatacRun {
  int status;
  std::string output;
};

// Runs the compiler through the shell, so args is split at spaces and a path inside it must not
// hold one. popen in "r" mode reads stdout alone; 2>&1 brings the error messages into the same
// pipe, where the tests search for them.
DatacRun Datac(const std::string& args) {
  const std::string command = std::string(DATAC_EXE) + " " + args + " 2>&1";
  // A run that can't start keeps -1 and empty output. The failure tests take -1 as non-zero, so it
  // is their search for the message that catches this case.
  DatacRun r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  // fgets takes up to 4095 characters at a time. A longer line arrives in pieces and is joined
  // again by the appends.
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.output += buffer;
  // Reached after end of file, so the child is not cut off while it still has output to write;
  // pclose then waits for it to end.
  r.status = pclose(pipe);
  return r;
}

// Writes n Vec3 objects named V0 to V(n-1). The names differ, so a large n runs into the symbol
// limit and not into the duplicate check.
std::string ManyObjects(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "[V" + std::to_string(i) + "]\ntype = \"Vec3\"\n";
  return s;
}

// Writes a shape whose outline points at g0, with each group holding the next one. Chain(9) gives
// g0 to g9, ten groups, and the nesting case expects the error to name g9.
std::string Chain(int depth) {
  std::string s = "[S]\ntype = \"Shape\"\noutlines = [{ name = \"o\", elements = [\"@g0\"] }]\n";
  for (int i = 0; i < depth; ++i) {
    s += "blocks.g" + std::to_string(i) + " = { type = \"GroupElement\", members = [\"@g" + std::to_string(i + 1) + "\"] }\n";
  }
  // The last group has no members, which ends the chain without a dangling block name or a cycle
  // that would be reported instead.
  s += "blocks.g" + std::to_string(depth) + " = { type = \"GroupElement\" }\n";
  return s;
}

constexpr const char* kRef = "[R]\ntype = \"ShapeRef\"\nname = \"%s\"\nshape = \"S\"\nkind = \"%s\"\nup = %s\n"
                             "[S]\ntype = \"Shape\"\noutlines = [{ name = \"o\" }]\n";
// name and kind are put inside quotes by the format, while up is pasted as raw TOML and must bring
// its own brackets.
std::string Ref(const char* name, const char* kind, const char* up) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, kRef, name, kind, up);
  return buffer;
}

struct BadSource {
  const char* what;
  // Passed to the compiler in this order. The duplicate case relies on it: a.toml defines A first,
  // so the error falls on b.toml.
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  std::string expected;                                     // "file:line: message" (suffix of the path)
};

TEST(Datac, BadSourcesFailWithFileLineMessageAndWriteNothing) {
  const std::vector<BadSource> cases = {
      {"unknown type", {{"bad.toml", "[A]\ntype = \"Nope\"\n"}}, "bad.toml:2: unknown record type 'Nope'"},
      {"unknown field", {{"bad.toml", "[A]\ntype = \"Vec3\"\nw = 1.0\n"}}, "bad.toml:3: unknown field 'w' of type 'Vec3'"},
      {"wrong value kind", {{"bad.toml", "[A]\ntype = \"Vec3\"\nx = \"one\"\n"}}, "bad.toml:3: 'x' wants a number"},
      {"integer out of range", {{"bad.toml", "[A]\ntype = \"EdgePair\"\nfirst = 3000000000\n"}},
       "bad.toml:3: 'first' = 3000000000 is out of range"},
      {"unknown enumerator", {{"bad.toml", "[A]\ntype = \"ShapeRef\"\nkind = \"sideways\"\n"}},
       "bad.toml:3: 'sideways' is not an enumerator of 'ShapeKind'"},
      {"a kill effect with no code", {{"bad.toml", "[A]\ntype = \"ShapeRef\"\neffect = \"grid_ripple\"\n"}},
       "bad.toml:3: 'grid_ripple' is not an enumerator of 'EffectKind'"},
      {"dangling handle", {{"bad.toml", "[A]\ntype = \"ShapeRef\"\nshape = \"Missing\"\n"}},
       "bad.toml:3: handle names unknown symbol 'Missing'"},
      {"handle to the wrong type", {{"bad.toml", "[A]\ntype = \"ShapeRef\"\nshape = \"V\"\n[V]\ntype = \"Vec3\"\n"}},
       "bad.toml:3: symbol 'V' is a 'Vec3', not a 'Shape'"},
      {"pointer to a missing block", {{"bad.toml", "[A]\ntype = \"ArcElement\"\ncolour_record = \"@c\"\n"}},
       "bad.toml:3: no block named 'c' in this object"},
      {"duplicate name", {{"a.toml", "[A]\ntype = \"Vec3\"\n"}, {"b.toml", "\n[A]\ntype = \"Rgb\"\n"}},
       "b.toml:2: symbol 'A' defined twice (first at "},
      {"corner out of range",
       {{"bad.toml", "[S]\ntype = \"Shape\"\ncorners = [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0]]\n"
                     "blocks.e = { type = \"EdgeListElement\", edges = [[0, 2]] }\n"}},
       "bad.toml:4: edge (0, 2) of 'e': corner index out of range 0..1"},
      {"zero-length edge",
       {{"bad.toml", "[S]\ntype = \"Shape\"\ncorners = [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0]]\n"
                     "blocks.e = { type = \"EdgeListElement\", edges = [[0, 1]] }\n"}},
       "bad.toml:4: edge (0, 1) of 'e' has zero length"},
      {"cyclic group",
       {{"bad.toml", "[S]\ntype = \"Shape\"\noutlines = [{ name = \"o\", elements = [\"@g\"] }]\n"
                     "blocks.g = { type = \"GroupElement\", members = [\"@h\"] }\n"
                     "blocks.h = { type = \"GroupElement\", members = [\"@g\"] }\n"}},
       "bad.toml:5: element 'g' contains itself (cyclic nesting)"},
      {"nesting deeper than 8", {{"bad.toml", Chain(9)}}, "element 'g9' is nested deeper than 8 levels"},
      {"zero up vector", {{"bad.toml", Ref("Dodger", "velocity", "[0.0, 0.0, 0.0]")}},
       "bad.toml:6: shape record 'R' of kind velocity has a zero up vector"},
      {"placed by a class that does not place itself", {{"bad.toml", Ref("Shooter", "placed", "[0.0, 1.0, 0.0]")}},
       "bad.toml:5: 'Shooter' does not place its own shape"},
      {"player shape with one outline", {{"bad.toml", Ref("Player", "flat", "[0.0, 1.0, 0.0]")}},
       "bad.toml:4: player shape 'Player' needs outline 0 (the ship) and outline 1 (the shield ring)"},
      {"too many symbols", {{"bad.toml", ManyObjects(201)}}, "bad.toml:1: 201 symbols, but the handle pool holds 200"},
      {"not TOML", {{"bad.toml", "[A]\ntype = \n"}}, "bad.toml:2: "},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory per case, so an output file left by one case can't be mistaken for the
    // output of the next.
    TempDir dir;
    std::string args = "--out " + (dir / "out.flsk").string();
    for (const auto& [name, text] : c.files) {
      prismora::test::WriteFile(dir / name, text);
      args += " " + (dir / name).string();
    }
    const DatacRun r = Datac(args);
    // The status alone would also accept a crash or a run that did not start; the message shows
    // that the source was refused for the intended reason.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "out.flsk"));
  }
}

TEST(Datac, CheckListsEveryBaseExportAndTheTwelveShapeSetMembers) {
  // The macro has to be a string literal, as it is joined with its neighbours at compile time. The
  // module must have been built before this test runs.
  const DatacRun r = Datac("--check " PRISMORA_BIN_DIR "/game/data.flsk");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("report:"), std::string::npos) << r.output;
  for (const char* name : {"Player", "PlayerShip1", "PlayerShip2", "PlayerShip3", "PlayerShip4", "PlayerLook1",
                           "PlayerLook2", "PlayerLook3", "PlayerLook4", "Chaser", "WobbleChaser", "Wanderer", "Shooter",
                           "Dodger", "Splitter", "SplitterPiece", "Attractor",
                           "TailLeader", "TailSegment", "SpinHomer",
                           "Charger", "Inflater", "ArcGuard", "KnockbackBlob", "SpiralOrbiter"}) {
    // The prefix and the arrow enclose the name, so "Player" is not satisfied by the line of
    // "PlayerShip1".
    EXPECT_NE(r.output.find(std::string("export: ") + name + " -> shape resolves"), std::string::npos) << name;
  }
  EXPECT_NE(r.output.find("shape set: resolves"), std::string::npos);
  int members = 0;
  // Counts lines ending in ": resolves". Export lines end in "shape resolves", without the colon,
  // and are not counted. The ++at moves past the match just found; without it the loop would find
  // the same one for ever.
  for (std::size_t at = 0; (at = r.output.find(": resolves\n", at)) != std::string::npos; ++at) ++members;
  EXPECT_EQ(members, 13) << "the set and its twelve members";
  // Also covers exports that are missing from the list of names above.
  EXPECT_EQ(r.output.find("DOES NOT RESOLVE"), std::string::npos);
}

TEST(Datac, CheckRefusesAFileThatIsNotAModule) {
  TempDir dir;
  // The text is 12 characters long and the refusal quotes that size, so the two must be changed
  // together.
  prismora::test::WriteFile(dir / "junk.flsk", "not a module");
  const DatacRun r = Datac("--check " + (dir / "junk.flsk").string());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("report: refused: header: 12 bytes"), std::string::npos) << r.output;
}

}  // namespace
