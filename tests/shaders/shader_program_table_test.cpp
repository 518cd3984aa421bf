// The program table: creation, re-creation, partial failure, binding and release.
#include <string>

#include "tests/shaders/shader_test_support.h"
#include "tests/support/log_capture.h"

namespace prismora::test::shaders {
namespace {

using namespace title;

// Exercises the life of a shader program on a GL device: creation, repeated creation, partial
// failure, binding and release. The fixture fills the whole table before each test, and the tests
// either inspect its entries by index or build a local program from the table's own sources. A
// local program has to be released by the test that made it, while table entries are released in
// the fixture's TearDown. The last test stands outside the fixture because it needs a recording
// backend, so it creates and releases the table itself.
class ShaderProgramTable : public ShaderFixture {};

TEST_F(ShaderProgramTable, AllProgramsAreCreatedAndLinked) {
  for (uint32_t i = 0; i < kShaderProgramCount; ++i) {
    const ShaderProgram& p = shader_program(i);
    // The role is streamed so that a failure names the program, and EXPECT lets the loop go on to
    // report the remaining ones.
    EXPECT_NE(p.declaration, nullptr) << shader_program_source(i).role;
    EXPECT_NE(p.vertex_shader, nullptr) << shader_program_source(i).role;
    EXPECT_NE(p.pixel_shader, nullptr) << shader_program_source(i).role;
  }
}

TEST_F(ShaderProgramTable, RecreatingKeepsTheReferencesAndReturnsZero) {
  ShaderProgram& p = shader_program(line_core_program);
  // `p` refers to the table's own entry, so a copy is taken first; without it the comparisons
  // below would set the entry against itself.
  const ShaderProgram before = p;
  const ShaderProgramSource& s = shader_program_source(line_core_program);
  // Here 0 means that nothing new was linked, not that creation failed: the three pointers must
  // come through unchanged.
  EXPECT_EQ(shader_program_create(d_, p, s.elements, &s.vertex_code, &s.pixel_code, s.stride), 0u);
  EXPECT_EQ(p.declaration, before.declaration);
  EXPECT_EQ(p.vertex_shader, before.vertex_shader);
  EXPECT_EQ(p.pixel_shader, before.pixel_shader);
}

TEST_F(ShaderProgramTable, ANullElementListCreatesNoDeclarationAndStillLinks) {
  const ShaderProgramSource& s = shader_program_source(texture_copy_program);
  ShaderProgram p;
  EXPECT_EQ(shader_program_create(d_, p, nullptr, &s.vertex_code, &s.pixel_code, s.stride), 1u);
  EXPECT_EQ(p.declaration, nullptr);
  EXPECT_NE(p.vertex_shader, nullptr);
  EXPECT_NE(p.pixel_shader, nullptr);
  // This program is not in the table, so the release of the table in TearDown would not reach it.
  shader_program_release(p);
}

TEST_F(ShaderProgramTable, BrokenVertexShaderLogsItsCompileLogAndLeavesTheRestNull) {
  const ShaderProgramSource& s = shader_program_source(line_core_program);
  // Assigning to an undeclared name is a compile error in GLSL. Both the shader's name and the bad
  // identifier are distinctive, so they can be looked for in the log.
  const D3DShaderCode broken{"broken_test_vs", "void main() { undeclared_name = 1.0; }\n"};
  ScopedLogCapture log;
  ShaderProgram p;
  // The declaration is expected to exist although the result is 0. A failed creation can therefore
  // leave a partly filled program, which the caller still has to release.
  EXPECT_EQ(shader_program_create(d_, p, s.elements, &broken, &s.pixel_code, s.stride), 0u);
  EXPECT_NE(p.declaration, nullptr);
  EXPECT_EQ(p.vertex_shader, nullptr);
  EXPECT_EQ(p.pixel_shader, nullptr);
  EXPECT_FALSE(log.Matching({"broken_test_vs", "undeclared_name"}).empty()) << log.All();
  shader_program_release(p);
}

TEST_F(ShaderProgramTable, AFailedProgramInTheTableIsNamedAndReported) {
  // A pixel shader whose output type disagrees with the vertex shader's fails to link.
  const D3DShaderCode vs{"mismatch_test_vs", "out vec4 v; void main() { v = vec4(1.0); "
                                            "zev_set_position(vec4(0.0, 0.0, 0.0, 1.0)); }\n"};
  const D3DShaderCode ps{"mismatch_test_ps", "in vec2 v; void main() { out_colour = vec4(v, 0.0, "
                                            "1.0); }\n"};
  ScopedLogCapture log;
  ShaderProgram p;
  // Taken alone, each source declares `v` validly; the vec4 and the vec2 meet only at link time.
  // The null element list keeps the vertex declaration out of the case.
  EXPECT_EQ(shader_program_create(d_, p, nullptr, &vs, &ps, 16), 0u);
  EXPECT_FALSE(log.Matching({"link"}).empty()) << log.All();
  shader_program_release(p);
}

// The device keeps its own references to linked shaders, so counts are compared before and after.
TEST_F(ShaderProgramTable, ReleaseDropsEachHeldReferenceOnceAndSkipsNull) {
  const ShaderProgramSource& s = shader_program_source(sprite_program);
  ShaderProgram p;
  ASSERT_EQ(shader_program_create(d_, p, nullptr, &s.vertex_code, &s.pixel_code, s.stride), 1u);
  // The extra references keep both shaders alive through the first release, so that their counts
  // can still be read afterwards. If creation leaves a count of n, this makes it n + 1, the first
  // release brings it back to n, and the second gives up the reference taken here.
  D3DResource_AddRef(p.vertex_shader);
  D3DResource_AddRef(p.pixel_shader);
  const uint32_t vs_before = p.vertex_shader->ref_count.load();
  const uint32_t ps_before = p.pixel_shader->ref_count.load();
  shader_program_release(p);  // the null declaration is skipped
  EXPECT_EQ(p.vertex_shader->ref_count.load(), vs_before - 1);  // not reset: pointers kept
  EXPECT_EQ(p.pixel_shader->ref_count.load(), ps_before - 1);
  shader_program_release(p);
}

TEST_F(ShaderProgramTable, ReleaseAllReleasesEveryProgramOnceAndEmptiesTheTable) {
  std::vector<std::pair<D3DResource*, uint32_t>> held;
  for (uint32_t i = 0; i < kShaderProgramCount; ++i) {
    ShaderProgram& p = shader_program(i);
    for (D3DResource* r : {static_cast<D3DResource*>(p.declaration),
                           static_cast<D3DResource*>(p.vertex_shader),
                           static_cast<D3DResource*>(p.pixel_shader)}) {
      // The reference is taken before the count is read, so `before` includes it. It also keeps
      // the resource readable once the table has let go.
      D3DResource_AddRef(r);
      held.emplace_back(r, r->ref_count.load());
    }
  }
  // Three resources for each program, so 26 programs give 78 entries.
  EXPECT_EQ(held.size(), 3u * kShaderProgramCount);
  shader_programs_release_all();
  // Exactly one reference less also requires that no two programs share a resource: one that
  // appeared twice would lose two references.
  for (const auto& [r, before] : held) EXPECT_EQ(r->ref_count.load(), before - 1) << r->id;
  for (uint32_t i = 0; i < kShaderProgramCount; ++i) {
    EXPECT_EQ(shader_program(i).declaration, nullptr);
    EXPECT_EQ(shader_program(i).vertex_shader, nullptr);
    EXPECT_EQ(shader_program(i).pixel_shader, nullptr);
  }
  shader_programs_release_all();  // a second call releases nothing
  for (const auto& [r, before] : held) EXPECT_EQ(r->ref_count.load(), before - 1) << r->id;
  // Gives back the test's own references, the last step that needs the pointers in `held`.
  for (const auto& [r, before] : held) D3DResource_Release(r);
}

TEST_F(ShaderProgramTable, BindMakesAllThreeCurrent) {
  shader_program_bind_index(d_, wall_program);
  const ShaderProgram& p = shader_program(wall_program);
  EXPECT_EQ(d_->state->declaration, p.declaration);
  EXPECT_EQ(d_->state->vertex_shader, p.vertex_shader);
  EXPECT_EQ(d_->state->pixel_shader, p.pixel_shader);
}

TEST(ShaderProgramBind, MakesThreeDeviceCallsInOrderDeclarationVertexPixel) {
  std::string error;
  auto harness = DeviceHarness::Create(HarnessBackend::kRecord, 16, 16, &error);
  ASSERT_NE(harness, nullptr) << error;
  D3DDevice* d = harness->device();
  ASSERT_TRUE(shader_programs_create_all(d));
  // A reference to the harness's own list, so lines recorded by the bind show up in it. It is
  // cleared first because creating the programs may have recorded calls too.
  auto& lines = harness->recording()->lines;
  lines.clear();
  shader_program_bind_index(d, composite_program);
  ASSERT_EQ(lines.size(), 3u);
  // rfind with start position 0 can match only at the beginning of the line, so a result of 0
  // means "starts with". The arguments that follow the call's name are not compared.
  EXPECT_EQ(lines[0].rfind("D3DDevice_SetVertexDeclaration", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("D3DDevice_SetVertexShader", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("D3DDevice_SetPixelShader", 0), 0u) << lines[2];
  // There is no fixture TearDown here, so the table is emptied by hand while the harness and its
  // device still exist.
  shader_programs_release_all();
}

}  // namespace
}  // namespace prismora::test::shaders
