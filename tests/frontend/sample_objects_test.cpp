// Sample objects read back from the renderer: the outline's points from the front-end glow batch
// (zero half width, so a core quad's first and third vertices are the segment's ends), the
// captions, names and placeholders through the text observer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/pages/sample_objects.h"
#include "render/batch/glow_lines.h"
#include "render/text/stroke_text.h"
#include "render/text/text_paragraph.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "tests/frontend/frontend_draw_test.h"
#include "tests/shapes/shape_fixture.h"

namespace sample_objects_test {

using namespace title;

struct DrawnText {
  std::string text;
  float x, y, sx;
  Vec4 colour;
};
std::vector<DrawnText> texts;
void RecordText(const TextDrawCall& call) {
  texts.push_back({call.text, call.x, call.y, call.sx, *call.colour});
}

class SampleObjects : public prismora::test::frontend::FrontendDrawTest {
 protected:
  void SetUp() override {
    FrontendDrawTest::SetUp();
    saved_half_width_ = glow_half_width.value;
    glow_half_width.value = 0.0f;
    // A square of side 2 around the origin, one point off the x axis so turns and mirrors show.
    shape_.Corners({{1, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {0, -1, 0}});
    shape_.colour = {nullptr, 1.0f, 1.0f, 1.0f, 1.0f};
    shape_.Outline({shape_.Edges({{0, 1}, {1, 2}, {2, 3}, {3, 0}})});
    ASSERT_NE(shape_.Build(), nullptr);
    strings_reset_for_test(1);
    texts.clear();
    text_set_draw_observer(RecordText);
  }
  void TearDown() override {
    text_set_draw_observer(nullptr);
    glow_half_width.value = saved_half_width_;
    strings_reset_for_test(1);
    FrontendDrawTest::TearDown();
  }
  static void SetString(int32_t id, const char* text) {
    std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
  }
  // The segment ends drawn into the front-end glow pair since the batches were opened.
  static std::vector<Vec4> Ends() {
    std::vector<Vec4> out;
    const auto* v = reinterpret_cast<const LineVertex*>(frontend_glow_core_batch.chunk_data);
    for (uint32_t i = 0; i + 4 <= frontend_glow_core_batch.used; i += 4) {
      out.push_back({v[i].x, v[i].y, v[i].z, 0});
      out.push_back({v[i + 2].x, v[i + 2].y, v[i + 2].z, 0});
    }
    return out;
  }
  static void Reset() {
    quad_batch_reset(frontend_glow_core_batch);
    quad_batch_begin(frontend_glow_core_batch);
    quad_batch_reset(frontend_glow_halo_batch);
    quad_batch_begin(frontend_glow_halo_batch);
  }
  // Where a flat sample puts shape point (px, py): first coordinate negated, then scaled, turned
  // by angle and moved to the screen point's place in the overlay space.
  static Vec4 Flat(float px, float py, float x, float y, float angle, float scale) {
    const float qx = -scale * px, qy = scale * py;
    const float c = std::cos(angle), s = std::sin(angle);
    return {qx * c - qy * s + (x - SAMPLE_ORIGIN_X) * SAMPLE_SPACE_SCALE,
            qx * s + qy * c + (y - SAMPLE_ORIGIN_Y) * SAMPLE_SPACE_SCALE, 0, 0};
  }

  prismora::test::shapes::ShapeFixture shape_;
  float saved_half_width_ = 0;
};

constexpr float kFlatTilt[2] = {0.0f, 0.0f};
constexpr Vec4 kUnit{1, 1, 1, 1};

TEST_F(SampleObjects, AFlatSampleIsTheOutlineScaledMirroredTurnedAndPlaced) {
  struct Case {
    const char* what;
    Vec4 up;
    float angle;
    float scale;
  };
  const Case cases[] = {
      {"up along the screen", {0, 1, 0, 0}, 0.0f, 1.0f},
      {"scaled", {0, 1, 0, 0}, 0.0f, 3.0f},
      {"turned", {0, 1, 0, 0}, 0.7f, 2.0f},
      // An up axis along the view axis spans no basis: the outline is laid flat all the same.
      {"up along the view axis", {0, 0, 1, 0}, 0.7f, 2.0f},
  };
  const float corners[4][2] = {{1, 0}, {0, 2}, {-1, 0}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    sample_draw_shape(kFlatTilt, &shape_.shape, c.up, kUnit, 400.0f, 120.0f, c.angle, c.scale);
    const std::vector<Vec4> ends = Ends();
    ASSERT_EQ(ends.size(), 8u);
    for (int e = 0; e < 4; ++e) {
      const float* p = corners[e];
      const float* q = corners[(e + 1) % 4];
      const Vec4 a = Flat(p[0], p[1], 400.0f, 120.0f, c.angle, c.scale);
      const Vec4 b = Flat(q[0], q[1], 400.0f, 120.0f, c.angle, c.scale);
      EXPECT_NEAR(ends[2 * e].x, a.x, 1e-3f) << "edge " << e;
      EXPECT_NEAR(ends[2 * e].y, a.y, 1e-3f) << "edge " << e;
      EXPECT_NEAR(ends[2 * e].z, 0.0f, 1e-4f) << "edge " << e;
      EXPECT_NEAR(ends[2 * e + 1].x, b.x, 1e-3f) << "edge " << e;
      EXPECT_NEAR(ends[2 * e + 1].y, b.y, 1e-3f) << "edge " << e;
    }
  }
}

TEST_F(SampleObjects, AFullTurnDrawsTheSamePointsAndATiltLeavesTheScreenPlane) {
  const Vec4 up{0, 1, 0, 0};
  sample_draw_shape(kFlatTilt, &shape_.shape, up, kUnit, 300.0f, 200.0f, 0.4f, 2.0f);
  const std::vector<Vec4> once = Ends();
  Reset();
  sample_draw_shape(kFlatTilt, &shape_.shape, up, kUnit, 300.0f, 200.0f,
                    0.4f + 2.0f * 3.14159265f, 2.0f);
  const std::vector<Vec4> turned = Ends();
  ASSERT_EQ(once.size(), turned.size());
  for (size_t i = 0; i < once.size(); ++i) {
    EXPECT_NEAR(once[i].x, turned[i].x, 1e-3f);
    EXPECT_NEAR(once[i].y, turned[i].y, 1e-3f);
  }

  Reset();
  const float tilt[2] = {0.0f, 1.0f};
  sample_draw_shape(tilt, &shape_.shape, up, kUnit, 300.0f, 200.0f, 0.0f, 2.0f);
  bool off_plane = false;
  for (const Vec4& p : Ends()) off_plane = off_plane || std::fabs(p.z) > 0.1f;
  EXPECT_TRUE(off_plane) << "a tilted sample leans out of the screen plane";

  Reset();
  sample_draw_shape(kFlatTilt, nullptr, up, kUnit, 300.0f, 200.0f, 0.0f, 2.0f);
  EXPECT_EQ(frontend_glow_core_batch.used, 0u) << "no description, nothing drawn";
}

TEST_F(SampleObjects, TheCaptionDecidesTheAdvanceAndWhereTheObjectSits) {
  const Vec4 up{0, 1, 0, 0};
  SetString(70, "Short");
  SetString(71, "A caption long enough to wrap onto three lines of the narrow caption column "
                "beside the sample objects");
  struct Case {
    const char* what;
    int32_t caption;
    const char* label;
    const Shape* description;
    const char* object_text;  // what is printed in the object's place; null: the shape is drawn
  };
  const Case cases[] = {
      {"short caption with its shape", 70, "Name", &shape_.shape, nullptr},
      {"short caption, shape missing: its name", 70, "Name", nullptr, "Name"},
      {"short caption, neither: the placeholder", 70, nullptr, nullptr, SAMPLE_PLACEHOLDER_TEXT},
      {"long caption with its shape", 71, "Name", &shape_.shape, nullptr},
      {"long caption, shape missing: its name", 71, "Name", nullptr, "Name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    texts.clear();
    const float y = 100.0f;
    const float advance =
        sample_draw_captioned(c.caption, kFlatTilt, c.label, c.description, up, kUnit, y, 0, 1);
    const char* caption = strings_get(uint32_t(c.caption));
    const float h = text_printf_wrapped_height(HELP_TEXT_SCALE, HELP_TEXT_SCALE,
                                               SAMPLE_CAPTION_PITCH, SAMPLE_CAPTION_WIDTH, "%s",
                                               caption);
    EXPECT_FLOAT_EQ(advance, h + SAMPLE_ROW_GAP);
    const float oy = y + std::min(h * CENTRE_FACTOR, SAMPLE_OBJECT_DROP_MAX);
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, caption);
    EXPECT_FLOAT_EQ(texts[0].x, SAMPLE_CAPTION_X);
    EXPECT_FLOAT_EQ(texts[0].y, y);
    if (c.object_text == nullptr) {
      EXPECT_EQ(texts.size(), 1u);
      // The outline's centre (the square's corners average to (0, 0.25)) lies at the object's place.
      const std::vector<Vec4> ends = Ends();
      ASSERT_EQ(ends.size(), 8u);
      float cy = 0;
      for (int e = 0; e < 4; ++e) cy += ends[2 * e].y;
      EXPECT_NEAR(cy / 4, (oy - SAMPLE_ORIGIN_Y) * SAMPLE_SPACE_SCALE + 0.25f, 1e-3f);
    } else {
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(frontend_glow_core_batch.used, 0u);
      EXPECT_EQ(texts[1].text, c.object_text);
      EXPECT_FLOAT_EQ(texts[1].x, SAMPLE_OBJECT_X);
      EXPECT_FLOAT_EQ(texts[1].y, oy);
      const Vec4& mark = *frontend_colour(kColourHighlight);
      EXPECT_EQ(texts[1].colour.x, mark.x);
      EXPECT_EQ(texts[1].colour.y, mark.y);
    }
  }
  // The long caption wraps, so its object sits the largest drop below the caption's top.
  const float long_h = text_printf_wrapped_height(HELP_TEXT_SCALE, HELP_TEXT_SCALE,
                                                  SAMPLE_CAPTION_PITCH, SAMPLE_CAPTION_WIDTH,
                                                  "%s", strings_get(71));
  EXPECT_GT(long_h * CENTRE_FACTOR, SAMPLE_OBJECT_DROP_MAX);
}

TEST_F(SampleObjects, AShapeTheModuleDoesNotExportShowsItsNameOrNothing) {
  // No data module is loaded here, so no name resolves.
  SetString(69, "Your ship");
  const float advance = sample_draw_named_captioned(69, kFlatTilt, "NoSuchShape", kUnit, 50, 0, 1);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "NoSuchShape");
  EXPECT_FLOAT_EQ(advance, HELP_TEXT_SCALE + SAMPLE_ROW_GAP) << "one caption line";

  texts.clear();
  sample_draw_named(kFlatTilt, "NoSuchShape", kUnit, 300, 100, 0, 1);
  sample_draw_named(kFlatTilt, nullptr, kUnit, 300, 100, 0, 1);
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(frontend_glow_core_batch.used, 0u);
}

}  // namespace sample_objects_test
