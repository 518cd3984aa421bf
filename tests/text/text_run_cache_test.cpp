// The run cache of wide-line texts: a text drawn again unchanged (recorded at its second sight,
// copied at its third) writes the same vertices, in the same chunks, as drawing it directly; a
// change of anything the vertices depend on draws afresh; a full store and a text longer than
// the store still draw correctly.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/render/text_layout_support.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/text/stroke_text.h"
#include "render/text/text_run_cache.h"
#include "render/batch/wide_lines.h"

namespace prismora::test::text {
namespace {

using title::LineVertex;
using title::QuadBatch;
using title::Vec4;

// What a draw left in the text pair: each batch's chunk count and its open chunk's vertices.
struct TextPair {
  uint32_t core_chunks, halo_chunks;
  std::vector<uint8_t> core, halo;
};

bool operator==(const TextPair& a, const TextPair& b) {
  return a.core_chunks == b.core_chunks && a.halo_chunks == b.halo_chunks && a.core == b.core &&
         a.halo == b.halo;
}

std::vector<uint8_t> OpenChunkBytes(const QuadBatch& b) {
  const uint8_t* data = b.chunk_data;
  return std::vector<uint8_t>(data, data + b.used * sizeof(LineVertex));
}

// The text layout fixture with real widths, so every lane of the vertices matters.
class TextRunCache : public render::TextLayoutTest {
 protected:
  void SetUp() override {
    render::TextLayoutTest::SetUp();
    Restart();
  }
  // An empty cache and the look every case starts from.
  static void Restart() {
    title::text_run_cache_clear();
    ResetLook();
    title::wide_line_width.value = 1.5f;
    title::wide_line_depth.value = 0.25f;
  }
  void TearDown() override {
    title::text_run_cache_clear();
    render::TextLayoutTest::TearDown();
  }
  // Reopens the pair, leaves `fill` vertices in each open chunk, runs `draw` and reads the pair.
  static TextPair Drawn(const std::function<void()>& draw, uint32_t fill = 0) {
    Reopen();
    for (QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
      if (fill > 0) {
        EXPECT_NE(title::quad_batch_reserve(*b, fill), nullptr);
      }
    }
    draw();
    return {title::text_line_core_batch.chunk_count, title::text_line_halo_batch.chunk_count,
            OpenChunkBytes(title::text_line_core_batch),
            OpenChunkBytes(title::text_line_halo_batch)};
  }
  // Draws the same call four times (direct, recorded, copied, copied) and expects one result.
  static void ExpectRepeatsMatchTheFirst(const std::function<void()>& draw, uint32_t fill = 0) {
    const TextPair first = Drawn(draw, fill);
    ASSERT_FALSE(first.core.empty() && first.halo.empty()) << "the call drew nothing";
    for (int repeat = 1; repeat <= 3; ++repeat) {
      EXPECT_TRUE(Drawn(draw, fill) == first) << "draw " << repeat + 1 << " differs";
    }
  }
};

const Vec4 kAmber{0.9f, 0.6f, 0.2f, 0.75f};

TEST_F(TextRunCache, RepeatedCallsWriteWhatTheFirstWrote) {
  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"plain", [] { title::text_printf(10, 20, 3, 5, kAmber, "SCORE %d", 1250); }},
      {"small capitals and control codes",
       [] { title::text_printf(10, 20, 3, 5, kAmber, "%s", "\x04Up\x04 \x07half\x07 low"); }},
      {"button glyphs with core-only letters",
       [] { title::text_printf(10, 20, 3, 5, kAmber, "%s", "\x03 A \x05 B"); }},
      {"right aligned", [] { title::text_printf_right(300, 20, 3, 5, kAmber, "%s", "X17"); }},
      {"centred", [] { title::text_printf_centred(160, 20, 3, 5, kAmber, "%s", "2:52"); }},
      {"shrunk to fit",
       [] { title::text_printf_fit_centred(160, 20, 3, 5, 30, kAmber, "%s", "MULTIPLIER"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRepeatsMatchTheFirst(c.draw);
  }
}

// Near the end of a chunk the strokes split over two chunks as drawing them one by one splits
// them, so copied texts open chunks (and draw) exactly as drawn ones.
TEST_F(TextRunCache, ATextAtAChunksEndSplitsAsDrawingItStrokeByStroke) {
  const auto draw = [] { title::text_printf(10, 20, 3, 5, kAmber, "%s", "WAVE 12"); };
  ExpectRepeatsMatchTheFirst(draw, title::kLineChunkLimit - 20);
  EXPECT_EQ(Drawn(draw, title::kLineChunkLimit - 20).core_chunks, 2u);
}

// A text kept and drawn again where it stood a frame ago is found there without a copy; when
// another batch wrote over its buffers in between, it is copied in again, core and caps.
TEST_F(TextRunCache, ATextWhoseBuffersWereWrittenOverIsCopiedInAgain) {
  const auto draw = [] { title::text_printf(10, 20, 3, 5, kAmber, "%s", "HIGH SCORE"); };
  const TextPair first = Drawn(draw);
  for (int sight = 1; sight < 4; ++sight) {  // kept, copied, found in place
    ASSERT_TRUE(Drawn(draw) == first) << "draw " << sight + 1;
  }
  for (QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  // The glow batch asks for each of the text's buffers in turn and fills it with other vertices,
  // then goes back to its own.
  title::QuadBatchChunk& glow = title::object_glow_core_batch.chunks[0];
  const uint32_t glow_own = glow.ring_index;
  for (QuadBatch* text : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
    glow.ring_index = text->chunks[0].ring_index;
    title::quad_batch_begin(title::object_glow_core_batch);
    ASSERT_EQ(glow.buffer, text->chunks[0].buffer);
    std::memset(title::quad_batch_reserve(title::object_glow_core_batch, title::kLineChunkLimit),
                0x7f, title::kLineChunkLimit * sizeof(LineVertex));
    title::quad_batch_reset(title::object_glow_core_batch);
  }
  glow.ring_index = glow_own;
  EXPECT_TRUE(Drawn(draw) == first);
}

// Each change is made after the text is kept; the next draw must match a draw from an empty
// cache under the changed settings.
TEST_F(TextRunCache, AnythingTheVerticesDependOnDrawsAfresh) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> draw;
  };
  static float x = 10;
  static Vec4 colour = kAmber;
  const auto plain = [] { title::text_printf(x, 20, 3, 5, colour, "%s", "AVATAR"); };
  const Case cases[] = {
      {"position", [] { x = 11; }, plain},
      {"colour", [] { colour.w = 0.5f; }, plain},
      {"overlay offset", [] { title::overlay_offset_x.value = 4; }, plain},
      {"line width", [] { title::wide_line_width.value = 2; }, plain},
      {"width scale", [] { title::wide_line_width_scale = 0.5f; }, plain},
      {"depth", [] { title::wide_line_depth.value = 0.5f; }, plain},
      {"kerning off", [] { title::text_kerning_off = 1; }, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x = 10;
    colour = kAmber;
    Restart();
    for (int i = 0; i < 3; ++i) Drawn(c.draw);
    c.change();
    const TextPair changed = Drawn(c.draw);
    title::text_run_cache_clear();
    EXPECT_TRUE(changed == Drawn(c.draw));
  }
}

// The direct centred drawer (for texts that change every frame) writes what the centred print of
// the same text writes on its first sight, also where the strokes split over two chunks; and
// drawing it again and again writes the same again.
TEST_F(TextRunCache, DrawingDirectlyWritesWhatTheCentredPrintWrites) {
  struct Case {
    const char* what;
    const char* text;
    float sx, sy;
    uint32_t fill;
  };
  const Case cases[] = {
      {"a score", "+1,250", 3, 5, 0},
      {"small capitals and control codes", "\x04Up\x04 x\x07half\x07", 2.5f, 4, 0},
      {"shrunk by the fade", "500", 0.4375f, 0.4375f, 0},
      {"at a chunk's end", "MULTIPLIER 10", 3, 5, title::kLineChunkLimit - 20},
      {"button glyphs with core-only letters", "\x03 A \x05 B", 3, 5, 0},
      {"more strokes than one list takes", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    const TextPair printed = Drawn(
        [&] { title::text_printf_centred(160, 20, c.sx, c.sy, kAmber, "%s", c.text); }, c.fill);
    const float width = title::text_measure(c.text) * c.sx;
    for (int repeat = 0; repeat < 3; ++repeat) {
      EXPECT_TRUE(printed == Drawn(
                                 [&] {
                                   title::text_draw_centred_direct(160, 20, c.sx, c.sy, width,
                                                                   kAmber, c.text);
                                 },
                                 c.fill))
          << "draw " << repeat + 1;
    }
  }
}

// The glyph with the most strokes, 255 times: more strokes than the store holds.
std::string LongestText() {
  uint8_t best = 'A';
  for (int c = 'A'; c <= 'Z'; ++c) {
    const auto count = [](int code) {
      return title::glyph_table[title::glyph_index_map[code]].stroke_count;
    };
    if (count(c) > count(best)) best = static_cast<uint8_t>(c);
  }
  return std::string(title::kTextLineChars, static_cast<char>(best));
}

TEST_F(TextRunCache, TextsBeyondTheStoreStillDrawAsDrawn) {
  const std::string longest = LongestText();
  // Three long texts in turn empty the store again and again.
  for (const char* prefix : {"A", "B", "C"}) {
    SCOPED_TRACE(prefix);
    const std::string text = prefix + longest.substr(1, 120);
    ExpectRepeatsMatchTheFirst(
        [&] { title::text_printf(0, 0, 0.5f, 1, kAmber, "%s", text.c_str()); });
  }
  SCOPED_TRACE("longer than the whole store");
  ExpectRepeatsMatchTheFirst(
      [&] { title::text_printf(0, 0, 0.5f, 1, kAmber, "%s", longest.c_str()); });
}

}  // namespace
}  // namespace prismora::test::text
