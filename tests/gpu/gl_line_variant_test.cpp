// The wide-line variant built from a vertex shader's source: which outputs it passes on, and the
// shaders it refuses.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_device_internal.h"

namespace prismora::test::gpu {
namespace {

using zev::gpu::gl::BuildLineVariant;
using zev::gpu::gl::LineVariantSource;

TEST(GlLineVariant, RenamesFileScopeOutputsAndPassesThemOn) {
  // Two traps sit beside the real outputs: a parameter on its own line inside an open parenthesis,
  // and an out line inside a function body. Both start like a declaration but are not at file
  // scope.
  const std::string vs = R"(
out vec4 v_colour;
flat out int v_id;
noperspective out float v_a, v_b;
void helper(
    out float ignored);
void main() {
  out float not_a_declaration;
}
)";
  LineVariantSource variant;
  std::string error;
  ASSERT_TRUE(BuildLineVariant(vs, &variant, &error)) << error;
  // Compared whole, so the defines must follow declaration order, and the v_a, v_b list must yield
  // one for each name.
  EXPECT_EQ(variant.vertex_defines,
            "#define v_colour zev_line_v_colour\n#define v_id zev_line_v_id\n"
            "#define v_a zev_line_v_a\n#define v_b zev_line_v_b\n");
  const std::string& gs = variant.geometry;
  // Geometry inputs are arrays with one element per vertex; the flat value comes from index 1, the
  // line's second vertex.
  for (const char* want : {"in vec4 zev_line_v_colour[];", "out vec4 v_colour;",
                           "flat in int zev_line_v_id[];", "flat out int v_id;",
                           "v_id = zev_line_v_id[1];", "noperspective out float v_b;"}) {
    EXPECT_NE(gs.find(want), std::string::npos) << want;
  }
  for (const char* unwanted : {"ignored", "not_a_declaration"}) {
    EXPECT_EQ(gs.find(unwanted), std::string::npos) << unwanted;
  }
}

TEST(GlLineVariant, RefusesArrayOutputsNamingTheLine) {
  LineVariantSource variant;
  std::string error;
  EXPECT_FALSE(BuildLineVariant("out vec4 v_colour;\nout float v_w[2];\n", &variant, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_NE(error.find("v_w[2]"), std::string::npos) << error;
}

}  // namespace
}  // namespace prismora::test::gpu
