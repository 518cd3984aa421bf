#include "frontend/pages/main_backdrop.h"

#include <cmath>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "strings/fixed_texts.h"
#include "flow/session_input.h"
#include "render/batch/screen_rect_queue.h"
#include "render/device/banner_textures.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"

namespace title {

float strip_phase = 0.0f;
float picture_phase = 0.0f;

namespace {

// The heading (layout units): the first line glows vertically, the second horizontally; the far
// copies sit MENU_TEXT_SCALE away, the near ones TITLE_NEAR.
constexpr float MENU_PANEL_TOP = 20.0f;
constexpr float TITLE_DY = 0.0f;
constexpr float TITLE_DROP = 22.0f;
constexpr float TITLE_SCALE = 28.0f;
constexpr float TITLE_NEAR = 1.5f;
constexpr float TITLE_DIM = 0.35f;
constexpr float TITLE_DIMMER = 0.4f;
constexpr float SUBTITLE_DY = 38.0f;
constexpr float SUBTITLE_SX = 10.0f;
constexpr float SUBTITLE_SY = 9.0f;
// Radians of phase per unit of rate and second.
constexpr float BANNER_PHASE_SCALE = 1.0f;
// One picture-size unit in layout units.
constexpr float PICTURE_SIZE_UNIT = 100.0f;

void QueuePicture(float x, float y, float w, float h, float v, D3DTexture* texture) {
  const Vec4 colour{v, v, v, v};
  if (menu_backdrop_kind1.value != 0) {
    screen_rect_queue_add_b(x, y, w, h, colour, texture);
  } else {
    screen_rect_queue_add(x, y, w, h, colour, texture);
  }
}

// Five copies of one line: two far and dimmest, two near and dim, the sharp one last on top.
// `dx`, `dy` say which way the copies spread.
void GlowLine(const char* text, float x, float y, float sx, float sy, const Vec4& c, float dx,
              float dy) {
  const Vec4 far = vec4_scaled(vec4_scaled(c, TITLE_DIM), TITLE_DIMMER);
  const Vec4 near = vec4_scaled(c, TITLE_DIM);
  const struct {
    float offset;
    const Vec4* colour;
  } copies[] = {{-MENU_TEXT_SCALE, &far}, {MENU_TEXT_SCALE, &far}, {-TITLE_NEAR, &near},
                {TITLE_NEAR, &near},      {0.0f, &c}};
  for (const auto& copy : copies) {
    text_printf_centred(x + dx * copy.offset, y + dy * copy.offset, sx, sy, *copy.colour, "%s",
                        text);
  }
}

}  // namespace

void main_menu_draw() {
  const float list_end = menu_state.layout_y;
  main_backdrop_draw();
  if (main_menu_panel.value != 0) {
    ui_draw_panel(UI_K0, MENU_PANEL_TOP, MENU_RIGHT_X, list_end, frontend_colour(kColourPanel),
                  PANEL_NO_FILL | PANEL_NO_LEFT | PANEL_NO_RIGHT | PANEL_NO_TOP);
  }
}

void main_backdrop_draw() {
  if (menu_backdrop_panel.value != 0) {
    ui_draw_panel_std(MENU_PANEL_TOP, menu_state.layout_y);
  } else if (menu_backdrop_strip.value != 0) {
    // A page shorter than the main menu (the option list, the volume page) leaves a band between
    // the strip and its title: the standard panel fills it, so every page under the strip has
    // the same frame from the strip down, whatever its item count.
    const float strip_bottom = strip_y.value + strip_h.value;
    if (menu_state.layout_y > strip_bottom) ui_draw_panel_std(strip_bottom, menu_state.layout_y);
  }
  if (menu_backdrop_title.value != 0) {
    main_title_draw(MENU_CENTRE_X,
                    (MENU_PANEL_TOP + menu_state.layout_y) * CENTRE_FACTOR + TITLE_DY);
  }
  if (menu_backdrop_strip.value != 0) {
    strip_phase += frame_time * strip_rate.value * BANNER_PHASE_SCALE;
    const float v = strip_level_base.value + strip_level_swing.value * std::cos(strip_phase);
    QueuePicture(strip_x.value, strip_y.value, MENU_RIGHT_X, strip_h.value, v, banner_image_wide);
  }
  if (menu_backdrop_picture.value != 0) {
    picture_phase += frame_time * picture_rate.value * BANNER_PHASE_SCALE;
    const float s = picture_size.value * PICTURE_SIZE_UNIT;
    const float h = s * CENTRE_FACTOR;
    const float v = picture_level_base.value + picture_level_swing.value * std::cos(picture_phase);
    QueuePicture(picture_x.value - h, strip_y.value + picture_dy.value - h, s, s, v,
                 banner_image_square);
  }
}

void main_title_draw(float x, float y) {
  const float f = session_menu_fade();
  const Vec4 c2 = vec4_scaled(*frontend_colour(kColourText), f);
  const Vec4 c4 = vec4_scaled(*frontend_colour(kColourHighlight), f);
  const float y1 = y - TITLE_DROP;
  GlowLine(MENU_TITLE_TEXT, x, y1, TITLE_SCALE, TITLE_SCALE, c2, 0.0f, 1.0f);
  text_kerning_off = 1;
  GlowLine(MENU_SUBTITLE_TEXT, x, y1 + SUBTITLE_DY, SUBTITLE_SX, SUBTITLE_SY, c4, 1.0f, 0.0f);
  text_kerning_off = 0;
}

}  // namespace title
