#include "frontend/pages/controls_diagram.h"

#include "flow/session.h"
#include "frontend/frontend_globals.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "online/settings_record.h"
#include "render/batch/screen_rect_queue.h"
#include "render/batch/wide_lines.h"
#include "render/device/render_core.h"
#include "render/text/stroke_text.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

namespace {

constexpr int32_t kColourLines = kColourSelected;  // leader lines, dimmed
constexpr int32_t kColourPicture = kColourHighlight;

// The y offsets of one stick anchor's leader line and its two text lines.
struct StackPlace {
  float leader;
  float line1;
  float line2;
};
constexpr StackPlace kStackPlaces[2] = {
    {LEADER0_LENGTH, LABEL0_LINE1_DY, LABEL0_LINE2_DY},
    {LEADER1_LENGTH, LABEL1_LINE1_DY, LABEL1_LINE2_DY},
};

Vec4 Dimmed(const Vec4& c) { return vec4_scaled(c, CONTROLS_LINE_DIM); }

// A stack of one or two labels (b is the empty string 0 for one) below stick anchor k; only the
// left stick's two-label stack is lifted.
void DrawStack(int k, const Point2& p, int32_t a, int32_t b) {
  const StackPlace& place = kStackPlaces[k];
  const float lift = (k == 0 && b != 0) ? CONTROLS_STACK_LIFT : UI_K0;
  draw_wide_line(p.x, p.y, p.x, (p.y + place.leader) - lift, Dimmed(*frontend_colour(kColourLines)));
  const Vec4& text = *frontend_colour(kColourText);
  text_printf_centred(p.x, (p.y + place.line1) - lift, CONTROLS_LABEL_SCALE, CONTROLS_LABEL_SCALE,
                      text, LABEL_FORMAT, strings_get(uint32_t(a)));
  text_printf_centred(p.x, (p.y + place.line2) - lift, CONTROLS_LABEL_SCALE, CONTROLS_LABEL_SCALE,
                      text, LABEL_FORMAT, strings_get(uint32_t(b)));
}

// A hidden function alone at stick anchor k: its leader line and the placeholder, both in colour
// 5, undimmed and never lifted.
void DrawPlaceholder(int k, const Point2& p) {
  const StackPlace& place = kStackPlaces[k];
  const Vec4& dim = *frontend_colour(kColourDim);
  draw_wide_line(p.x, p.y, p.x, p.y + place.leader, dim);
  text_printf_centred(p.x, p.y + place.line1, CONTROLS_LABEL_SCALE, CONTROLS_LABEL_SCALE, dim,
                      LABEL_FORMAT, strings_get(StringId::kNotAssigned));
}

// What stick anchor k shows: the shown functions assigned to it (steer before aim), or the
// placeholder when only hidden ones are; nothing when none is assigned to it.
void DrawStickAnchor(int k, const Point2& p, bool steer_here, bool show_steer, bool aim_here,
                     bool show_aim) {
  int32_t labels[2] = {0, 0};
  int n = 0;
  if (steer_here && show_steer) labels[n++] = StringId::kSteer;
  if (aim_here && show_aim) labels[n++] = StringId::kAimAndFire;
  if (n > 0) {
    DrawStack(k, p, labels[0], labels[1]);
  } else if (steer_here || aim_here) {
    DrawPlaceholder(k, p);
  }
}

// The bomb function's bracket between the pair f (left) and g (right), its line at yb.
void DrawBracket(float x, const Point2& f, const Point2& g, float yb, bool shown) {
  const char* label = strings_get(shown ? StringId::kBomb : StringId::kNotAssigned);
  const Vec4 line = shown ? Dimmed(*frontend_colour(kColourLines)) : *frontend_colour(kColourDim);
  const Vec4& text = shown ? *frontend_colour(kColourText) : *frontend_colour(kColourDim);
  const float tw = text_measure(label) * CONTROLS_LABEL_SCALE;
  const float avail = (g.x - f.x) - BRACKET_MARGIN;
  const float box = tw <= 0 ? float(UI_FLOOR) : (tw >= avail ? avail : tw);
  const float m = CENTRE_FACTOR * ((g.x - f.x) - box - CONTROLS_LABEL_SCALE);
  draw_wide_line(f.x, f.y, f.x, yb, line);
  draw_wide_line(f.x, yb, f.x + m, yb, line);
  draw_wide_line(g.x, g.y, g.x, yb, line);
  draw_wide_line(g.x, yb, g.x - m, yb, line);
  // Centred on the diagram, not on the pair: both pairs share one label place.
  text_printf_fit_centred(x, yb - CONTROLS_LINE_DIM, CONTROLS_LABEL_SCALE, CONTROLS_LABEL_SCALE,
                          box, text, LABEL_FORMAT, label);
}

}  // namespace

void ui_draw_controls_diagram(float x, float y, float width, uint8_t show12, uint8_t show13,
                              uint8_t show14) {
  const float h = width * PAD_PICTURE_ASPECT;
  screen_rect_queue_add(x - CENTRE_FACTOR * width, y - CENTRE_FACTOR * h, width, h,
                        *frontend_colour(kColourPicture), frontend_image_panel);

  Point2 anchors[kControlsAnchorCount];
  for (int k = 0; k < kControlsAnchorCount; ++k) {
    const float* a = controls_anchors[k].value;
    anchors[k] = {x + a[0] * (CENTRE_FACTOR * width), y + a[1] * (CENTRE_FACTOR * h)};
  }

  // Bits above the three assignments are ignored.
  const uint32_t options = settings_for_user(session_get_current_user())->options;
  const bool steer_right = (options & kOptionSteerRightStick) != 0;
  const bool aim_right = (options & kOptionAimRightStick) != 0;
  DrawStickAnchor(0, anchors[0], !steer_right, show12 != 0, !aim_right, show13 != 0);
  DrawStickAnchor(1, anchors[1], steer_right, show12 != 0, aim_right, show13 != 0);

  const bool shoulders = (options & kOptionBombOnShoulders) != 0;
  const Point2& f = shoulders ? anchors[4] : anchors[2];
  const Point2& g = shoulders ? anchors[5] : anchors[3];
  DrawBracket(x, f, g, anchors[2].y - BRACKET_RISE, show14 != 0);
}

}  // namespace title
