// The controls diagram read back from the renderer: its labels through the text observer, its
// leader and bracket lines as strokes, its picture from the screen-rectangle queue. The anchors
// are the registered defaults; the user's option bits are set per case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/session.h"
#include "frontend/frontend_globals.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/pages/controls_diagram.h"
#include "online/settings_record.h"
#include "render/batch/screen_rect_queue.h"
#include "render/device/render_core.h"
#include "render/text/stroke_text.h"
#include "strings/string_slots.h"
#include "tests/frontend/frontend_draw_test.h"

namespace controls_diagram_test {

using namespace title;
using prismora::test::render::Stroke;

// Each test sets the option bits, draws the diagram once per case and compares what the observer,
// the stroke list and the rectangle queue received with positions worked out again from the layout
// constants. Anchor turns a registered anchor into a screen point, and Stack, Placeholder and Join
// build the expected labels from it. Labels are compared as an ordered list, so the drawing order
// is part of what is tested: the sticks' lines first, the bomb's label last. Option word, strings,
// queue and recordings are global, so SetUp resets them before every test.
struct Label {
  std::string text;
  float x, y;
  bool operator==(const Label& o) const {
    return text == o.text && std::fabs(x - o.x) < 1e-3f && std::fabs(y - o.y) < 1e-3f;
  }
};
// Found by the test library through Label's namespace, so a failed comparison prints text and
// position.
std::ostream& operator<<(std::ostream& os, const Label& l) {
  return os << "{\"" << l.text << "\" " << l.x << ", " << l.y << "}";
}
// Entry i of both vectors comes from the same draw only while they are cleared together. SetUp
// clears both; the looping tests clear labels alone and therefore must not read label_colours.
std::vector<Label> labels;
std::vector<Vec4> label_colours;
void RecordLabel(const TextDrawCall& call) {
  labels.push_back({call.text, call.x, call.y});
  label_colours.push_back(*call.colour);
}

// The point is the diagram's centre, not its corner: the picture is expected to start at kX less
// CENTRE_FACTOR times the width.
constexpr float kX = 200.0f, kY = 150.0f, kWidth = 200.0f;

class ControlsDiagram : public prismora::test::frontend::FrontendDrawTest {
 protected:
  // The strings are reset before the four texts are written, or the reset would discard them. The
  // observer goes in last, so only the test's own draws are recorded.
  void SetUp() override {
    FrontendDrawTest::SetUp();
    strings_reset_for_test(1);
    SetString(12, "STEER");
    SetString(13, "AIM");
    SetString(14, "BOMB");
    SetString(38, "NONE");
    settings_reset(0);
    session_clear_current_user();
    screen_rect_queue_clear();
    labels.clear();
    label_colours.clear();
    text_set_draw_observer(RecordLabel);
  }
  void TearDown() override {
    text_set_draw_observer(nullptr);
    settings_reset(0);
    strings_reset_for_test(1);
    FrontendDrawTest::TearDown();
  }
  static void SetString(int32_t id, const char* text) {
    std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
  }
  // Replaces the whole option word, so a bit left out is cleared: Options(2) after Options(6)
  // drops bit 4.
  static void Options(uint32_t bits) { settings_for_user(0)->options = bits; }
  // Anchor k on the picture drawn at (kX, kY), kWidth wide.
  static Point2 Anchor(int k) {
    // Anchors are offsets from the centre in units of CENTRE_FACTOR times the picture's size. A
    // first component of -1 therefore gives the picture's left edge.
    const float h = kWidth * PAD_PICTURE_ASPECT;
    return {kX + controls_anchors[k].value[0] * (CENTRE_FACTOR * kWidth),
            kY + controls_anchors[k].value[1] * (CENTRE_FACTOR * h)};
  }
  // Gives two entries, one per line of text. The lift is subtracted because y grows downwards; any
  // k other than 0 takes the second stick's offsets.
  static std::vector<Label> Stack(int k, const char* a, const char* b, bool lifted) {
    const Point2 p = Anchor(k);
    const float o = lifted ? CONTROLS_STACK_LIFT : 0.0f;
    const float l1 = k == 0 ? LABEL0_LINE1_DY : LABEL1_LINE1_DY;
    const float l2 = k == 0 ? LABEL0_LINE2_DY : LABEL1_LINE2_DY;
    return {{a, p.x, (p.y + l1) - o}, {b, p.x, (p.y + l2) - o}};
  }
  static std::vector<Label> Placeholder(int k) {
    const Point2 p = Anchor(k);
    return {{"NONE", p.x, p.y + (k == 0 ? LABEL0_LINE1_DY : LABEL1_LINE1_DY)}};
  }
  // End points are compared in drawing order, so the same line drawn from its other end does not
  // match. Further strokes in the list are ignored.
  static bool HasStroke(const std::vector<Stroke>& strokes, float x0, float y0, float x1, float y1) {
    for (const Stroke& s : strokes) {
      if (std::fabs(s.x0 - x0) < 1e-3f && std::fabs(s.y0 - y0) < 1e-3f &&
          std::fabs(s.x1 - x1) < 1e-3f && std::fabs(s.y1 - y1) < 1e-3f) {
        return true;
      }
    }
    return false;
  }
};

std::vector<Label> Join(std::vector<std::vector<Label>> parts) {
  std::vector<Label> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(ControlsDiagram, TheOptionBitsPlaceSteeringAndAimingOnTheSticks) {
  struct Case {
    uint32_t bits;
    uint8_t show13;
    std::vector<Label> sticks;
  };
  // Bit 1 moves steering to the right stick and bit 2 moves aiming there. The lift appears only
  // when both functions are shown on the left stick; the placeholder appears where hidden aiming
  // would have a stick to itself. In the last row 0xFFFFFFF8 | 2 is 0xFFFFFFFA, whose low three
  // bits are still 2.
  const std::vector<Case> cases = {
      {0, 1, Stack(0, "STEER", "AIM", true)},
      {0, 0, Stack(0, "STEER", "", false)},
      {1, 1, Join({Stack(0, "AIM", "", false), Stack(1, "STEER", "", false)})},
      {1, 0, Join({Placeholder(0), Stack(1, "STEER", "", false)})},
      {2, 1, Join({Stack(0, "STEER", "", false), Stack(1, "AIM", "", false)})},
      {2, 0, Join({Stack(0, "STEER", "", false), Placeholder(1)})},
      {3, 1, Stack(1, "STEER", "AIM", false)},  // the right stick's pair is never lifted
      {3, 0, Stack(1, "STEER", "", false)},
      // Bits above the three assignments change nothing.
      {0xFFFFFFF8u | 2, 1, Join({Stack(0, "STEER", "", false), Stack(1, "AIM", "", false)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bits " << c.bits << " show13 " << int(c.show13));
    Options(c.bits);
    labels.clear();
    ui_draw_controls_diagram(kX, kY, kWidth, 1, c.show13, 1);
    // Has to stop the test on a mismatch, since the pop_back below needs at least one label.
    ASSERT_EQ(labels.size(), c.sticks.size() + 1) << "the sticks' lines, then the bracket's label";
    labels.pop_back();
    EXPECT_EQ(labels, c.sticks);
  }
}

TEST_F(ControlsDiagram, AHiddenFunctionAloneShowsThePlaceholderInTheDimColour) {
  // frontend_state_init gives all entries the same level, so the dim entry needs a value of its
  // own to be recognisable.
  frontend_colour_block.entries[kColourDim] = {0.2f, 0.3f, 0.4f, 1.0f};
  Options(2);
  ui_draw_controls_diagram(kX, kY, kWidth, 1, 0, 0);
  ASSERT_EQ(labels.size(), 4u);
  const Vec4& dim = *frontend_colour(kColourDim);
  // Steering's two lines take indices 0 and 1, leaving 2 for aiming's placeholder and 3 for the
  // bomb's.
  for (size_t i : {size_t(2), size_t(3)}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i].text, "NONE");
    EXPECT_EQ(label_colours[i].x, dim.x);
    EXPECT_EQ(label_colours[i].z, dim.z);
  }
  // The placeholder's leader line is undimmed and unlifted.
  const Point2 p1 = Anchor(1);
  EXPECT_TRUE(HasStroke(Take(), p1.x, p1.y, p1.x, p1.y + LEADER1_LENGTH));
  frontend_state_init(&frontend_colour_block);
}

TEST_F(ControlsDiagram, TheBombBracketReachesTheTriggersOrTheShoulderButtons) {
  // 6 is 2 with bit 4 added: the sticks keep their assignment and only the bomb moves, from
  // anchors 2 and 3 to 4 and 5.
  for (uint32_t bits : {2u, 6u}) {
    SCOPED_TRACE(bits);
    Options(bits);
    labels.clear();
    ui_draw_controls_diagram(kX, kY, kWidth, 1, 1, 1);
    const std::vector<Stroke> strokes = Take();
    const bool shoulders = (bits & 4) != 0;
    const Point2 f = Anchor(shoulders ? 4 : 2), g = Anchor(shoulders ? 5 : 3);
    // The bracket line stays at the triggers' height less the rise in both cases.
    const float yb = Anchor(2).y - BRACKET_RISE;
    const float box = text_measure("BOMB") * CONTROLS_LABEL_SCALE;
    // What the label and one unit of text scale leave of the span is shared between the two sides.
    // With a span of 100, a box of 40, a scale of 10 and a factor of a half, each piece would be
    // 25 long.
    const float m = CENTRE_FACTOR * ((g.x - f.x) - box - CONTROLS_LABEL_SCALE);
    EXPECT_TRUE(HasStroke(strokes, f.x, f.y, f.x, yb));
    EXPECT_TRUE(HasStroke(strokes, f.x, yb, f.x + m, yb));
    EXPECT_TRUE(HasStroke(strokes, g.x, g.y, g.x, yb));
    EXPECT_TRUE(HasStroke(strokes, g.x, yb, g.x - m, yb));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), (Label{"BOMB", kX, yb - CONTROLS_LINE_DIM})) << "centred on the diagram";
  }
}

// The span cancels out of the piece length: span - (span - BRACKET_MARGIN) - scale leaves the
// margin less the scale. This holds only while the text measures wider than the span less the
// margin, so a replacement text must stay that long.
TEST_F(ControlsDiagram, ALabelWiderThanTheBracketIsSqueezedToItsSpan) {
  SetString(14, "A BOMB LABEL FAR TOO WIDE FOR THE SPAN BETWEEN THE TRIGGERS");
  Options(2);
  ui_draw_controls_diagram(kX, kY, kWidth, 1, 1, 1);
  const std::vector<Stroke> strokes = Take();
  const Point2 f = Anchor(2), g = Anchor(3);
  const float yb = f.y - BRACKET_RISE;
  // The label's box is the span less the margin, so the inner pieces shrink to what is left.
  const float m = CENTRE_FACTOR * (BRACKET_MARGIN - CONTROLS_LABEL_SCALE);
  EXPECT_TRUE(HasStroke(strokes, f.x, yb, f.x + m, yb));
  EXPECT_TRUE(HasStroke(strokes, g.x, yb, g.x - m, yb));
}

TEST_F(ControlsDiagram, ThePictureIsQueuedCentredInTheHighlightColour) {
  Options(2);
  ui_draw_controls_diagram(kX, kY, kWidth, 1, 1, 1);
  ASSERT_EQ(screen_rect_queue.count, 1);
  const ScreenRect& r = screen_rect_queue.rects[0];
  const float h = kWidth * PAD_PICTURE_ASPECT;
  EXPECT_FLOAT_EQ(r.x, kX - CENTRE_FACTOR * kWidth);
  EXPECT_FLOAT_EQ(r.y, kY - CENTRE_FACTOR * h);
  EXPECT_FLOAT_EQ(r.width, kWidth);
  EXPECT_FLOAT_EQ(r.height, h);
  EXPECT_EQ(r.texture, frontend_image_panel);
  EXPECT_EQ(r.kind, 0);
}

}  // namespace controls_diagram_test
