// Textured quads on the recording device: corners and texture coordinates of whole textures and
// cells, the empty grid, and sampler 0's state during and after the draw.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/gpu/device_backend.h"
#include "tests/render/render_test_support.h"
#include "render/batch/textured_quads.h"

namespace prismora::test::render {
namespace {

// Gives each test its own 8 x 8 texture. The base is set up first because the texture is created
// on device(), and the texture is released before the base is torn down.
class TexturedQuadTest : public RecordedRendererTest {
 protected:
  void SetUp() override {
    RecordedRendererTest::SetUp();
    texture_ = D3DDevice_CreateTexture(device(), 8, 8, 1, 1, 0, D3DFMT_A8R8G8B8, 0, 0);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use texture_->id
    // unchecked.
    ASSERT_NE(texture_, nullptr);
  }
  void TearDown() override {
    D3DResource_Release(texture_);
    RecordedRendererTest::TearDown();
  }
  D3DTexture* texture_ = nullptr;
};

struct Corner {
  float x, y, u, v;
};

struct QuadCase {
  const char* label;
  float x, y, width, height;
  int32_t cell_x, cell_y, columns, rows;  // columns 0 here: the whole texture
  // In the order (x, y), (x + width, y), (x + width, y + height), (x, y + height), which is also
  // the order of the drawn vertices.
  Corner corners[4];
};

TEST_F(TexturedQuadTest, CornersAndTextureCoordinatesFollowTheCell) {
  // A cell's u runs from cell_x / columns to (cell_x + 1) / columns, and v likewise over the rows:
  // cell (3,1) of 4x2 gives u 3/4 to 1 and v 1/2 to 1. Such fractions are exact in binary, so the
  // checks below can compare floats with EXPECT_EQ.
  const QuadCase cases[] = {
      {"whole texture", 10, 20, 30, 40, 0, 0, 0, 0,
       {{10, 20, 0, 0}, {40, 20, 1, 0}, {40, 60, 1, 1}, {10, 60, 0, 1}}},
      {"cell (3,1) of 4x2", 0, 0, 8, 4, 3, 1, 4, 2,
       {{0, 0, 0.75f, 0.5f}, {8, 0, 1, 0.5f}, {8, 4, 1, 1}, {0, 4, 0.75f, 1}}},
      {"cell (0,0) of 1x1 is the whole texture", 1, 2, 3, 4, 0, 0, 1, 1,
       {{1, 2, 0, 0}, {4, 2, 1, 0}, {4, 6, 1, 1}, {1, 6, 0, 1}}},
      {"negative width mirrors left of x", 10, 0, -4, 2, 0, 0, 0, 0,
       {{10, 0, 0, 0}, {6, 0, 1, 0}, {6, 2, 1, 1}, {10, 2, 0, 1}}},
  };
  BoundProgram program(device(), kSpriteDecl);
  // Only the first three floats reach the vertex; 123 stands out if a fourth is ever written. The
  // other tests pass arrays of three, so a fourth must not be read.
  const float colour[4] = {0.25f, 0.5f, 0.75f, 123.0f};
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.label);
    recording().draws.clear();
    // Columns 0 only picks the function here; passed on to the cell call it would draw nothing.
    if (c.columns == 0) {
      title::draw_textured_quad(c.x, c.y, c.width, c.height, colour, texture_);
    } else {
      title::draw_textured_quad_cell(c.x, c.y, c.width, c.height, colour, texture_, c.cell_x,
                                     c.cell_y, c.columns, c.rows);
    }
    ASSERT_EQ(recording().draws.size(), 1u);
    const auto& d = recording().draws[0];
    EXPECT_EQ(d.primitive_type, D3DPT_QUADLIST);
    // Seven floats of 4 bytes: x, y, u, v and three of colour. Float() below takes the vertex and
    // a byte offset into it.
    EXPECT_EQ(d.stride, 28u);
    ASSERT_EQ(d.vertex_count, 4u);
    EXPECT_EQ(d.texture_ids[0], texture_->id);
    for (uint32_t v = 0; v < 4; ++v) {
      SCOPED_TRACE(v);
      EXPECT_EQ(d.Float(v, 0), c.corners[v].x);
      EXPECT_EQ(d.Float(v, 4), c.corners[v].y);
      EXPECT_EQ(d.Float(v, 8), c.corners[v].u);
      EXPECT_EQ(d.Float(v, 12), c.corners[v].v);
      EXPECT_EQ(d.Float(v, 16), 0.25f);
      EXPECT_EQ(d.Float(v, 20), 0.5f);
      EXPECT_EQ(d.Float(v, 24), 0.75f);
    }
  }
}

// Each call takes a fresh chunk and leaves the batch closed, so calls in a row each draw their
// own quad.
TEST_F(TexturedQuadTest, EveryCallDrawsItsOwnChunkAndClosesIt) {
  BoundProgram program(device(), kSpriteDecl);
  const float colour[3] = {1, 1, 1};
  for (int i = 0; i < 3; ++i) title::draw_textured_quad(i, 0, 1, 1, colour, texture_);
  ASSERT_EQ(recording().draws.size(), 3u);
  // The third call had i = 2 as its x.
  EXPECT_EQ(recording().draws[2].Float(0, 0), 2.0f);
  EXPECT_EQ(title::textured_quad_batch.chunk_count, 3u);
  EXPECT_EQ(title::textured_quad_batch.chunk_data, nullptr);
}

TEST_F(TexturedQuadTest, ZeroColumnsOrRowsDrawNothingAndTouchNoState) {
  BoundProgram program(device(), kSpriteDecl);
  const float colour[3] = {1, 1, 1};
  D3DDevice_SetTexture(device(), 0, texture_);
  D3DDevice_SetSamplerState_AddressU(device(), 0, D3DTADDRESS_BORDER);
  // Counted after the two state calls above, so that only lines added by the draws can change it.
  const size_t lines_before = recording().lines.size();
  // Each zero is tried beside a valid 2, so a check of just one of the two counts would fail.
  title::draw_textured_quad_cell(0, 0, 4, 4, colour, texture_, 0, 0, 0, 2);
  title::draw_textured_quad_cell(0, 0, 4, 4, colour, texture_, 0, 0, 2, 0);
  EXPECT_TRUE(recording().draws.empty());
  EXPECT_EQ(recording().lines.size(), lines_before);
  EXPECT_EQ(title::textured_quad_batch.chunk_count, 0u);
}

// Clamp while drawing; afterwards no texture and wrap in U and V whatever was set before.
TEST_F(TexturedQuadTest, SamplerZeroClampsWhileDrawingAndEndsUnboundWithWrap) {
  BoundProgram program(device(), kSpriteDecl);
  const float colour[3] = {1, 1, 1};
  for (bool cell : {false, true}) {
    SCOPED_TRACE(cell);
    // The starting state differs from the expected end in texture, U and V, so the end state must
    // come from the draw call.
    D3DDevice_SetTexture(device(), 0, texture_);
    D3DDevice_SetSamplerState_AddressU(device(), 0, D3DTADDRESS_BORDER);
    D3DDevice_SetSamplerState_AddressV(device(), 0, D3DTADDRESS_CLAMP);
    recording().lines.clear();
    if (cell) {
      title::draw_textured_quad_cell(0, 0, 4, 4, colour, nullptr, 1, 1, 2, 2);
    } else {
      title::draw_textured_quad(0, 0, 4, 4, colour, nullptr);
    }
    const auto& s0 = device()->state->samplers[0];
    EXPECT_EQ(s0.texture, nullptr);
    EXPECT_EQ(s0.address_u, D3DTADDRESS_WRAP);
    EXPECT_EQ(s0.address_v, D3DTADDRESS_WRAP);

    const auto& lines = recording().lines;
    // Text that is not found gives lines.size(), which is never below draw, so a missing call
    // fails like a late one.
    auto at = [&](const std::string& text) {
      return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    const auto draw = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                        return l.rfind("D3DDevice_DrawVertices", 0) == 0;
                      }) - lines.begin();
    // Without a draw line the index would be lines.size(), and the order checks below would pass
    // for a clamp call anywhere.
    ASSERT_LT(static_cast<size_t>(draw), lines.size());
    EXPECT_LT(at("D3DDevice_SetSamplerState_AddressU 0 2"), draw);
    EXPECT_LT(at("D3DDevice_SetSamplerState_AddressV 0 2"), draw);
    EXPECT_EQ(recording().draws.back().texture_ids[0], 0u);  // a null texture draws unbound
  }
}

}  // namespace
}  // namespace prismora::test::render
