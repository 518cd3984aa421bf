/*
 * Runs the two-phase intro as a menu page, and a separate banner page that shows one full-screen
 * picture. On each call intro_input advances the shared intro_state (timer, fade and spring) and
 * decides when a phase ends; intro_draw only reads that state and turns it into brightness and
 * logo width. When the last phase runs out, Leave hands over to the main menu. The tunables that
 * shape both pages are registered through the indexed table intro_initializers returns.
 */
#include "frontend/pages/intro_page.h"

#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "runtime/kernel/system_settings.h"
#include "flow/audio_controls/audio_control_update.h"
#include "audio/cues/audio_services.h"
#include "foundation/global_families.h"
#include "flow/frame_composition.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/hub_pages.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "render/batch/screen_rect_queue.h"
#include "render/device/banner_textures.h"
#include "render/device/render_core.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"
#include "world/background_points.h"
#include "render/text/text_paragraph.h"

namespace title {

IntroState intro_state;
TunableFloat intro_logo_y;
TunableFloat intro_logo_size;
TunableFloat intro_picture_level;
TunableFloat intro_text_width;
TunableFloat intro_text_dy;
TunableFlag intro_notice_everywhere;
TunableFlag intro_hold_timer;
TunableFloat intro_spring_stiffness;
TunableFloat intro_spring_damping;
CommandEntry intro_cmd_reset;
TunableFloat banner_level;

namespace {

// The picture fades in over half a phase-second and out over the last half second.
constexpr float INTRO_FADE_RATE = 2.0f;
// Tied to INTRO_SKIP_TIME: a slope of 2 needs half a unit to reach zero, and 4.0 - 0.5 is the skip
// time 3.5. Change one without the other and a press would cut into the fade-out or wait before
// it.
constexpr float INTRO_END_SLOPE = 2.0f;
constexpr float INTRO_END_MARGIN = 0.0f;
constexpr float INTRO_GREY = 1.0f;
constexpr float INTRO_PICTURE_W = 640.0f;
constexpr float INTRO_PICTURE_H = 360.0f;
constexpr float INTRO_TEXT_SX = 7.0f;
constexpr float INTRO_TEXT_SY = 10.0f;
constexpr float INTRO_LINE_GAP = 15.0f;
constexpr float NOTICE_Y = 345.0f;
constexpr float NOTICE_WRAP_W = 450.0f;
constexpr float NOTICE_LINE_GAP = 3.0f;
// Keeps bits 8 to 15 of the region word, so 0x00FF gives group 0 and 0x0101 does not.
constexpr uint32_t kRegionGroupMask = 0x0000FF00u;

void Leave() {
  audio_set_in_game(0);
  menu_open_main(0);
  intro_active = 0;
  composite_bloom_factor = UI_K1;
}

// Scales the fourth component too, so alpha fades together with the colour.
Vec4 Times(const Vec4& c, float s) { return {c.x * s, c.y * s, c.z * s, c.w * s}; }

// Construction indexes 325 to 335.
void logo_y_construct() { global_float_tunable(intro_logo_y, "intro_logo_y", 140.0f, 0.0f, 360.0f); }
void logo_size_construct() { global_float_tunable(intro_logo_size, "intro_logo_size", 220.0f, 0.0f, 512.0f); }
void picture_level_construct() {
  global_float_tunable(intro_picture_level, "intro_picture_level", 1.0f, 0.0f, 1.0f);
}
void text_width_construct() { global_float_tunable(intro_text_width, "intro_text_width", 1.5f, 0.0f, 4.0f); }
void text_dy_construct() { global_float_tunable(intro_text_dy, "intro_text_dy", 16.0f, -100.0f, 100.0f); }
void notice_construct() { global_flag_tunable(intro_notice_everywhere, "intro_notice_everywhere", false); }
void hold_construct() { global_flag_tunable(intro_hold_timer, "intro_hold_timer", false); }
void stiffness_construct() {
  global_float_tunable(intro_spring_stiffness, "intro_spring_stiffness", 0.02f, 0.0f, 1.0f);
}
// Below 1, or the spring never settles.
void damping_construct() { global_float_tunable(intro_spring_damping, "intro_spring_damping", 0.9f, 0.0f, 0.999f); }
void reset_construct() { global_command_entry(intro_cmd_reset, "intro_cmd_reset", intro_reset_command, 0); }
void banner_level_construct() { global_float_tunable(banner_level, "banner_level", 1.0f, 0.0f, 2.0f); }

constexpr GlobalInitializer kInitializers[] = {
    {325, logo_y_construct},     {326, logo_size_construct}, {327, picture_level_construct},
    {328, text_width_construct}, {329, text_dy_construct},   {330, notice_construct},
    {331, hold_construct},       {332, stiffness_construct}, {333, damping_construct},
    {334, reset_construct},      {335, banner_level_construct},
};

}  // namespace

void menu_open_intro() { menu_open({.draw = intro_draw, .input = intro_input}); }

void intro_input(SessionInput* controls) {
  IntroState& s = intro_state;
  // Holding stops only the timer; fade and spring still run. A press while held lifts the timer to
  // 3.5 and it stays there, so the phase does not end.
  if (intro_hold_timer.value == 0) s.timer += frame_time;
  s.fade = clamp_unit(s.fade + frame_time * INTRO_FADE_RATE);
  if (s.second_phase != 0) {
    // The position moves by the old velocity before the velocity is updated, once per call and
    // without frame_time. From rest at the defaults the first call leaves position 0 and velocity
    // (0 + 1 * 0.02) * 0.9 = 0.018; the second moves the position to 0.018. The damping is light
    // enough that the logo swings past 1 before it settles.
    s.spring_position += s.spring_velocity;
    s.spring_velocity = (s.spring_velocity + (UI_K1 - s.spring_position) * intro_spring_stiffness.value) *
                        intro_spring_damping.value;
  } else {
    s.spring_position = UI_K1;
    s.spring_velocity = UI_K0;
  }
  // A press only shortens the phase to its fade-out; a later press in that fade-out changes
  // nothing, so a phase always shows its last half second.
  if ((controls->pressed & (kInputStart | kInputA)) != 0) s.timer = std::max(s.timer, INTRO_SKIP_TIME);
  if (s.timer > INTRO_PHASE_TIME) {
    if (s.second_phase != 0 || s.skip_second_phase != 0) {
      Leave();
    } else {
      // The timer must restart here: left above the phase time, it would make the next call end
      // the second phase at once. The zeroed spring and fade make the logo start closed and dark.
      s.spring_position = UI_K0;
      s.timer = UI_K0;
      s.fade = UI_K0;
      s.spring_velocity = UI_K0;
      s.second_phase = 1;
      composite_bloom_factor = UI_K1;
      menu_play_cue(kCueIntroSecondPhase);
    }
  }
  // The menus and the point field fade in only once the intro is over.
  session_set_menu_fade(UI_K0);
  // This also runs on the call in which Leave has just opened the main menu, so the menu starts
  // from these resting levels.
  background_points_level = background_points_level_initial;
}

bool intro_notice_shown() {
  return (zev::kernel::XGetGameRegion() & kRegionGroupMask) == 0 || intro_notice_everywhere.value != 0;
}

void intro_draw() {
  const IntroState& s = intro_state;
  // Fade-out times fade-in: at timer 3.75 with a full fade this is 2 * 0.25 = 0.5, and past 4.0
  // the clamp holds it at 0.
  const float b = clamp_unit(INTRO_END_SLOPE * (INTRO_PHASE_TIME - s.timer - INTRO_END_MARGIN)) * s.fade;
  if (s.second_phase == 0) {
    const float v = b * intro_picture_level.value * INTRO_GREY;
    screen_rect_queue_add_b(UI_K0, UI_K0, INTRO_PICTURE_W, INTRO_PICTURE_H, Vec4{v, v, v, v},
                            frontend_image_wide);
    return;
  }
  // Only the width follows the spring; the height is fixed, so the logo opens sideways from its
  // centre line.
  const float w = s.spring_position * intro_logo_size.value;
  const float h = intro_logo_size.value;
  const Vec4 text = Times(*frontend_colour(kColourText), b);
  screen_rect_queue_add(MENU_CENTRE_X - CENTRE_FACTOR * w, intro_logo_y.value - CENTRE_FACTOR * h, w, h,
                        Times(text, intro_picture_level.value), frontend_image_square);
  // A shared text setting, put back to 0 after the two fixed lines so that the notice and later
  // text keep their kerning.
  text_kerning_off = 1;
  const float y1 = intro_logo_y.value + CENTRE_FACTOR * h + intro_text_dy.value;
  // The width limit grows with the logo: half open at the defaults it is 0.5 * 220 * 1.5 = 165
  // units, fully open 330.
  const float widest = w * intro_text_width.value;
  text_printf_fit_centred(MENU_CENTRE_X, y1, INTRO_TEXT_SX, INTRO_TEXT_SY, widest, text, "%s", INTRO_LINE_1);
  text_printf_fit_centred(MENU_CENTRE_X, y1 + INTRO_LINE_GAP, INTRO_TEXT_SX, INTRO_TEXT_SY, widest, text,
                          "%s", INTRO_LINE_2);
  text_kerning_off = 0;
  if (intro_notice_shown()) {
    // The notice is a translation: printed through "%s", never as the format.
    text_printf_wrapped(MENU_CENTRE_X, NOTICE_Y, MENU_TEXT_SCALE, MENU_TEXT_SCALE, NOTICE_LINE_GAP,
                        kParagraphCentred, kParagraphBottom, NOTICE_WRAP_W, text, "%s",
                        strings_get(StringId::kDemonstrationNotice));
  }
}

// Timer and phase are left alone, so in the second phase the logo springs open again within the
// time that remains. In the first phase the next intro_input puts the spring back to 1 and only
// the fade-in replays.
void intro_reset_command(int32_t) {
  intro_state.spring_velocity = UI_K0;
  intro_state.spring_position = UI_K0;
  intro_state.fade = UI_K0;
}

void menu_open_banner_page() {
  menu_open({.draw = banner_page_draw});
  menu_set_alt_back_handler(main_menu_return);
}

void banner_page_draw() {
  // The banner follows the menu fade, not intro_state; its alpha stays at 1 while the colour
  // scales.
  const float v = banner_level.value * session_menu_fade();
  screen_rect_queue_add_b(UI_K0, UI_K0, INTRO_PICTURE_W, INTRO_PICTURE_H, Vec4{v, v, v, UI_K1}, banner_image_wide);
}

InitializerBlock intro_initializers() { return kInitializers; }

}  // namespace title
