// UI panels and the scroll bar, read back from the renderer's batches: how many core quads,
// glows and fill quads each shape and flag combination appends, and where the thumb lands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flow/session.h"
#include "flow/session_input.h"
#include "frontend/frontend_render.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/panel_cache.h"
#include "frontend/menu/ui_panels.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "render/batch/wide_lines.h"

namespace {

using namespace title;

class UiPanels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(vertex_ring_create()); }
  static void TearDownTestSuite() { vertex_ring_destroy(); }
  void SetUp() override {
    Reopen();
    UsualLook();
  }
  static void UsualLook() {
    overlay_offset_x.value = 0;
    overlay_offset_y.value = 0;
    wide_line_width.value = 2.0f;
    wide_line_width_scale = 1.0f;
    session_set_menu_fade(UI_K1);
  }
  void TearDown() override {
    for (QuadBatch* b : global_quad_batches) quad_batch_reset(*b);
  }
  static void Reopen() {
    for (QuadBatch* b : global_quad_batches) {
      quad_batch_reset(*b);
      quad_batch_begin(*b);
    }
  }
  static const LineVertex* Vertices(const QuadBatch& b) {
    return reinterpret_cast<const LineVertex*>(b.chunk_data);
  }
};

const Vec4 kBlue{0.2f, 0.4f, 1.0f, 1.0f};

TEST_F(UiPanels, ColumnsRowsAndFlagsDecideWhatIsDrawn) {
  struct Case {
    const char* what;
    float w, h;
    uint32_t flags;
    uint32_t cores, glows, fills;  // quads of core lines, whole glows (8 vertices), fill quads
  };
  const Case cases[] = {
      {"9 wide: one column with its grid line and two row lines", 9, 25, 6, 5, 2, 1},
      {"10 wide: two columns", 10, 25, 6, 10, 2, 2},
      {"25 wide: three columns", 25, 25, 6, 15, 2, 3},
      {"-5 wide: one mirrored column", -5, 25, 6, 5, 2, 1},
      {"-10 wide: no columns, only the whole-edge glows", -10, 25, 6, 0, 2, 0},
      {"9 high: no row lines", 25, 9, 6, 9, 2, 3},
      {"10 high: one row line", 25, 10, 6, 12, 2, 3},
      {"all parts: side edges add a core and a glow each", 25, 25, 0, 17, 4, 3},
      {"flag 1: no fill and no grid", 25, 25, 1, 8, 4, 0},
      {"flag 15: only the bottom edge", 25, 25, 15, 3, 1, 0},
      {"flag 32: fill without grid", 25, 25, 32, 8, 4, 3},
      {"flag 33: no fill also without grid", 25, 25, 33, 8, 4, 0},
  };
  for (const Case& c : cases) {
    Reopen();
    ui_draw_panel(100, 200, 100 + c.w, 200 + c.h, &kBlue, c.flags);
    EXPECT_EQ(text_line_core_batch.used, 4 * c.cores) << c.what;
    EXPECT_EQ(text_line_halo_batch.used, 8 * c.glows) << c.what;
    EXPECT_EQ(panel_fill_batch.used, 4 * c.fills) << c.what;
  }
}

TEST_F(UiPanels, FadeZeroBlanksEdgesAndGridButNotTheFill) {
  session_set_menu_fade(UI_K0);
  ui_draw_panel(100, 200, 125, 225, &kBlue, 6);
  for (uint32_t i = 0; i < text_line_core_batch.used; ++i) {
    const LineVertex& v = Vertices(text_line_core_batch)[i];
    ASSERT_EQ(v.r + v.g + v.b + v.a, 0.0f) << i;
  }
  ASSERT_EQ(panel_fill_batch.used, 12u);
  const LineVertex& f = Vertices(panel_fill_batch)[0];
  EXPECT_EQ(f.r, 0.0f);
  EXPECT_EQ(f.a, 1.0f);
  EXPECT_EQ(f.x, 100.0f);
  EXPECT_EQ(f.y, 200.0f);
  EXPECT_EQ(f.z, 0.0f);
}

// The fill batch is drawn once more additively over the overlay, which adds the fills' colours:
// a page over a paused game must dim it with fills as black as a panel's. The dim's grey washed
// the whole frame out.
TEST_F(UiPanels, APausedGamesDimIsABlackFillOverTheWholeScreen) {
  menu_open({});
  const Session kept = session;
  session.state = kSessionPaused;
  frontend_render();
  session = kept;
  ASSERT_GE(panel_fill_batch.used, 4u);
  bool whole_screen = false;
  for (uint32_t q = 0; q + 4 <= panel_fill_batch.used; q += 4) {
    const LineVertex* v = Vertices(panel_fill_batch) + q;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(v[k].r + v[k].g + v[k].b, 0.0f) << "quad " << q / 4 << " corner " << k;
      EXPECT_EQ(v[k].a, 1.0f) << "quad " << q / 4 << " corner " << k;
    }
    whole_screen = whole_screen || (v[0].x <= 0 && v[0].y <= 0 && v[2].x >= STD_PANEL_RIGHT_X &&
                                    v[2].y >= kLayoutScreenBottomY);
  }
  EXPECT_TRUE(whole_screen) << "one fill covers the screen";
}

// A page that holds a lower grid weight dims the grid lines' colour, never their alpha, the
// edges or the fill; a holder inside it keeps the lower weight, and the weight is back when the
// holder ends.
TEST_F(UiPanels, AHeldGridWeightDimsOnlyTheGrid) {
  const auto draw = [](uint32_t flags) {
    Reopen();
    ui_draw_panel(100, 200, 125, 225, &kBlue, flags);
    return std::vector<LineVertex>(Vertices(text_line_core_batch),
                                   Vertices(text_line_core_batch) + text_line_core_batch.used);
  };
  constexpr uint32_t kGridOnly = PANEL_NO_LEFT | PANEL_NO_RIGHT | PANEL_NO_TOP | PANEL_NO_BOTTOM;
  constexpr uint32_t kEdgesOnly = PANEL_NO_FILL;
  const std::vector<LineVertex> grid = draw(kGridOnly), edges = draw(kEdgesOnly);
  ASSERT_EQ(grid.size(), 4u * 9u);
  std::vector<LineVertex> calm_grid, calm_edges, nested_grid;
  {
    const PanelGridWeight calm(0.25f);
    calm_grid = draw(kGridOnly);
    calm_edges = draw(kEdgesOnly);
    // A page of rows opened over a paused game asks for more than the pause holds: it keeps less.
    const PanelGridWeight rows(0.5f);
    nested_grid = draw(kGridOnly);
  }
  const std::vector<LineVertex> after = draw(kGridOnly);
  ASSERT_EQ(calm_grid.size(), grid.size());
  ASSERT_EQ(calm_edges.size(), edges.size());
  ASSERT_EQ(after.size(), grid.size());
  for (size_t i = 0; i < grid.size(); ++i) {
    EXPECT_FLOAT_EQ(calm_grid[i].r, 0.25f * grid[i].r) << i;
    EXPECT_FLOAT_EQ(calm_grid[i].b, 0.25f * grid[i].b) << i;
    EXPECT_EQ(calm_grid[i].a, grid[i].a) << i;
    EXPECT_EQ(nested_grid[i].b, calm_grid[i].b) << "a holder inside never raises the weight, " << i;
    EXPECT_EQ(after[i].b, grid[i].b) << "the weight is back after the holder, " << i;
  }
  for (size_t i = 0; i < edges.size(); ++i) {
    EXPECT_EQ(calm_edges[i].b, edges[i].b) << "edges keep their colour, " << i;
  }
}

// A panel drawn again unchanged is copied from what was kept of it: every batch must hold the
// same vertices, chunk by chunk, as a panel drawn afresh, whatever changed in between (each
// change is drawn afresh under the new look and kept again) and wherever the batches stand.
TEST_F(UiPanels, APanelDrawnAgainHoldsTheVerticesOfAFreshDraw) {
  using Batches = std::vector<std::vector<uint32_t>>;
  // Every vertex of the three batches by its bits, chunk by chunk (the closed and the open).
  const auto contents = [] {
    Batches out;
    for (const QuadBatch* b : {&text_line_core_batch, &text_line_halo_batch, &panel_fill_batch}) {
      for (uint32_t c = 0; c < b->chunk_count; ++c) {
        const bool open = c + 1 == b->chunk_count && b->chunk_data != nullptr;
        const auto* v = reinterpret_cast<const uint32_t*>(b->chunks[c].buffer->data);
        const uint32_t words = (open ? b->used : b->chunks[c].vertex_count) * 8;
        out.emplace_back(v, v + words);
      }
    }
    return out;
  };
  // The core batch's open chunk left with room for `room` vertices before the panel.
  const auto draw = [&](uint32_t room) {
    Reopen();
    if (room < kLineChunkLimit) {
      const uint32_t taken = kLineChunkLimit - room;
      std::memset(quad_batch_reserve(text_line_core_batch, taken), 0, taken * sizeof(LineVertex));
    }
    ui_draw_panel(100, 200, 300, 260, &kBlue, 0);
    return contents();
  };
  struct Change {
    const char* what;
    void (*apply)();
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"the fade", [] { session_set_menu_fade(0.5f); }},
      {"the line width", [] { wide_line_width.value = 3.0f; }},
      {"the width's scale", [] { wide_line_width_scale = 0.5f; }},
      {"the overlay offset", [] { overlay_offset_x.value = 4.0f; }},
      {"the offset's other axis", [] { overlay_offset_y.value = -4.0f; }},
  };
  // The room left when the panel was kept and when it is drawn again: 16 is less than the
  // panel's lines need, so their draw goes on in a fresh chunk.
  struct Rooms {
    uint32_t kept, drawn;
  };
  const Rooms rooms[] = {{kLineChunkLimit, kLineChunkLimit}, {kLineChunkLimit, 16},
                         {16, 16}, {16, kLineChunkLimit}};
  for (const Change& change : changes) {
    for (const auto [kept_room, room] : rooms) {
      SCOPED_TRACE(std::string(change.what) + ", room " + std::to_string(kept_room) + " then " +
                   std::to_string(room));
      UsualLook();
      panel_cache_clear();
      change.apply();
      const Batches fresh = draw(room);
      UsualLook();
      for (int sight = 0; sight < 3; ++sight) draw(kept_room);  // seen, kept, copied
      change.apply();
      EXPECT_TRUE(draw(room) == fresh) << "the first sight under the change";
      for (int sight = 0; sight < 3; ++sight) {
        EXPECT_TRUE(draw(room) == fresh) << "sight " << sight + 2 << " under the change";
      }
    }
  }
  UsualLook();
}

// A panel drawn again where it stood a frame ago is found there without a copy; when another
// batch wrote over its buffer in between, it is copied in again.
TEST_F(UiPanels, APanelWhoseBufferWasWrittenOverIsCopiedInAgain) {
  const auto core = [] {
    const auto* v = reinterpret_cast<const uint8_t*>(text_line_core_batch.chunk_data);
    return std::vector<uint8_t>(v, v + text_line_core_batch.used * sizeof(LineVertex));
  };
  panel_cache_clear();
  std::vector<uint8_t> fresh;
  for (int sight = 0; sight < 4; ++sight) {  // seen, kept, copied, found in place
    Reopen();
    ui_draw_panel(100, 200, 300, 260, &kBlue, 0);
    if (sight == 0) fresh = core();
    ASSERT_TRUE(core() == fresh) << "sight " << sight + 1;
  }
  for (QuadBatch* b : global_quad_batches) quad_batch_reset(*b);
  // The glow batch asks for the panel's buffer and fills it with other vertices, then goes back
  // to its own.
  QuadBatchChunk& glow = object_glow_core_batch.chunks[0];
  const uint32_t glow_own = glow.ring_index;
  const D3DVertexBuffer* panel_buffer = text_line_core_batch.chunks[0].buffer;
  glow.ring_index = text_line_core_batch.chunks[0].ring_index;
  quad_batch_begin(object_glow_core_batch);
  ASSERT_EQ(glow.buffer, panel_buffer);
  std::memset(quad_batch_reserve(object_glow_core_batch, kLineChunkLimit), 0x7f,
              kLineChunkLimit * sizeof(LineVertex));
  quad_batch_reset(object_glow_core_batch);
  glow.ring_index = glow_own;
  Reopen();
  ASSERT_EQ(text_line_core_batch.chunks[0].buffer, panel_buffer);
  ui_draw_panel(100, 200, 300, 260, &kBlue, 0);
  EXPECT_TRUE(core() == fresh);
}

TEST_F(UiPanels, ScrollBarThumbSnapsToTheEndsAndKeepsItsMinimum) {
  struct Case {
    const char* what;
    float first, total, visible;
    float thumb_top, thumb_bottom;  // the thumb line as drawn
  };
  const Case cases[] = {
      {"first row: the thumb starts at the top", 0, 20, 5, 0, 24},
      {"last row visible: the thumb ends at the bottom", 15, 20, 5, 76, 100},
      {"a long list keeps the minimum thumb", 500, 1000, 5, 50, 54.6f},
  };
  const Vec4 thumb{1, 0, 0, 1}, track{0, 1, 0, 1}, idle{0, 0, 1, 1};
  for (const Case& c : cases) {
    Reopen();
    ui_draw_scrollbar(10, 0, 100, c.first, c.total, c.visible, &thumb, &track, &idle);
    ASSERT_EQ(text_line_core_batch.used, 12u) << c.what;
    const std::vector<LineVertex> drawn(Vertices(text_line_core_batch) + 4,
                                        Vertices(text_line_core_batch) + 8);
    Reopen();
    draw_wide_line(10, c.thumb_top, 10, c.thumb_bottom, thumb);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(drawn[k].y, Vertices(text_line_core_batch)[k].y, 1e-3f) << c.what << " vertex " << k;
      EXPECT_EQ(drawn[k].r, 1.0f) << c.what;
    }
  }
  for (float total : {5.0f, 0.0f}) {
    Reopen();
    ui_draw_scrollbar(10, 0, 100, 0, total, 5, &thumb, &track, &idle);
    EXPECT_EQ(text_line_core_batch.used, 4u) << "everything fits: one idle line";
    EXPECT_EQ(Vertices(text_line_core_batch)[0].b, 1.0f);
  }
}

}  // namespace
