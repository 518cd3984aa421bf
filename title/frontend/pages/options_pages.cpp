// The option list and the openers, header and drawing of its two pages; leaving the list writes
// the record when something changed.
#include "frontend/pages/options_pages.h"

#include "flow/session.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/controls_diagram.h"
#include "frontend/pages/help_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/popup_dialog.h"
#include "online/profile_tasks.h"
#include "render/batch/wide_lines.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

// Outlives the change of page: the handlers on both sub-pages set it, options_back reads it, and
// an opening of the list with the reset byte clears it.
uint8_t options_changed = 0;

namespace {


// Least widths of the three lists: the option pages' rows hold a name and a value.
constexpr float kOptionsListW = 160.0f;
constexpr float kOptionsControlsListW = 300.0f;
constexpr float kOptionsVolumeListW = 300.0f;

// The controls page: a title band, the pad diagram framed above the list, side panels beside the
// list, and a sawtooth of lines under the title band.
constexpr float kControlsBandTop = 8.0f;
constexpr float kControlsBandBottom = 36.0f;
constexpr float kControlsTitleY = 13.0f;
constexpr float kControlsTitleScale = 16.0f;
constexpr float kControlsTitleW = 560.0f;
constexpr float kControlsFrameX0 = 150.0f;
constexpr float kControlsFrameX1 = 490.0f;
constexpr float kControlsFrameTop = 46.0f;
constexpr float kControlsFrameGap = 4.0f;
constexpr float kControlsSideW = 140.0f;
constexpr float kControlsSideBottom = MENU_HEADER_BASE_Y - 4.0f;
constexpr float kControlsDiagramW = 230.0f;
constexpr float kControlsDiagramLift = 80.0f;
// 40 lines of 16 units each span x from 0 to 640.
constexpr int32_t kHatchLines = 40;
constexpr float kHatchSpacing = 16.0f;
constexpr float kHatchY = 38.0f;
constexpr float kHatchDrop = 5.0f;
constexpr float kHatchDim = 0.5f;

bool InGame() { return session_is_in_game() != 0; }

// Evaluated while a page is being opened, so the page keeps the backdrop chosen at that moment.
MenuDrawCallback Backdrop() { return InGame() ? ingame_backdrop_draw : main_backdrop_draw; }

void OpenHelpList(SessionInput*, MenuItemRef) { menu_open_help_list(1); }
void OpenControls(SessionInput*, MenuItemRef) { menu_open_controls_options(); }
void OpenVolume(SessionInput*, MenuItemRef) { menu_open_volume_options(); }
void OpenCredits(SessionInput*, MenuItemRef) { menu_open_credits(); }

}  // namespace

void menu_open_options(uint32_t reset_cursor) {
  menu_open({.page = kOptionsPage, .back = options_back, .draw = Backdrop(),
             .reset_cursor = reset_cursor, .title = StringId::kOptions});
  menu_set_layout_float(kOptionsListW);
  menu_set_header_callback(menu_hint_header_back);
  menu_add_item(StringId::kHowToPlay, OpenHelpList, nullptr, 0, nullptr, 0, nullptr);
  menu_add_item(StringId::kControls, OpenControls, nullptr, 0, nullptr, 0, nullptr);
  menu_add_item(StringId::kVolume, OpenVolume, nullptr, 0, nullptr, 0, nullptr);
  // Credits comes last, so leaving it out in a game doesn't shift the positions of the other
  // items.
  if (!InGame()) menu_add_item(StringId::kCredits, OpenCredits, nullptr, 0, nullptr, 0, nullptr);
  // Only the low byte counts: 1 clears the flag, while 0 or 0x100 keeps it. options_reopen passes
  // 0, so a change made on a sub-page is still known when the player later leaves the list.
  if ((reset_cursor & 0xFF) != 0) options_changed = 0;
}

void options_reopen(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_options(0); }

void menu_open_controls_options() {
  // No title is passed because controls_options_draw writes the heading itself, inside its own
  // band.
  menu_open({.back = options_reopen, .draw = controls_options_draw});
  menu_set_header_callback(options_header);
  menu_set_layout_float(kOptionsControlsListW);
  // Each row pairs a change handler with a label callback. The callback looks up the name by its
  // own string id and tests its own option bit, so an id or bit changed in one place must be
  // changed in the others too.
  menu_add_item(StringId::kSteer, option_flag_bit0_change, option_flag_bit0_label, 1, nullptr, 0,
                nullptr);
  menu_add_item(StringId::kAimAndFire, option_flag_bit1_change, option_flag_bit1_label, 1, nullptr,
                0, nullptr);
  menu_add_item(StringId::kBomb, option_flag_bit2_change, option_flag_bit2_label, 1, nullptr, 0,
                nullptr);
}

void menu_open_volume_options() {
  menu_open({.back = options_reopen, .draw = Backdrop(), .title = StringId::kVolume});
  menu_set_header_callback(options_header);
  menu_set_layout_float(kOptionsVolumeListW);
  menu_add_item(StringId::kEffectsVolume, volume_1_change, volume_1_label, 1, nullptr, 0, nullptr);
  menu_add_item(StringId::kMusicVolume, volume_2_change, volume_2_label, 1, nullptr, 0, nullptr);
  menu_add_item(StringId::kScreenShake, choice_change, choice_label, 1, nullptr, 0, nullptr);
}

// Leaves by one of two routes. With a user and a change, the save goes through the popup dialog,
// which calls the menu's return handler when it is done; otherwise that handler is called
// directly.
void options_back(SessionInput* controls, MenuItemRef item) {
  const int32_t user = session_get_current_user();
  if (user != -1 && options_changed != 0) {
    // Both calls must come before dialog_show. Without the pending mark it would run the
    // continuation at once, and since it steps immediately, a write not yet queued could leave the
    // queue idle and end the wait early.
    settings_save_for_user(user);
    dialog_mark_save_pending();
    if (InGame()) {
      dialog_show(pause_menu_return, ingame_backdrop_draw, 1);
    } else {
      // A null backdrop makes the dialog draw nothing behind itself, and also forces the quick
      // mode that the 1 asks for.
      dialog_show(main_menu_return, nullptr, 1);
    }
    // The dialog now owns the way back; falling through would run the return handler a second time
    // and could replace the waiting screen.
    return;
  }
  if (InGame()) {
    pause_menu_return(controls, item);
  } else {
    main_menu_return(controls, item);
  }
}

void options_header(TextBox* box) {
  const Vec4& marker = *frontend_colour(kColourHighlight);
  const Vec4& text = *frontend_colour(kColourText);
  menu_add_hint(box, OPTIONS_HINT_GLYPH_45, StringId::kHintChange, marker, text);
  menu_add_hint(box, HINT_GLYPH_44, StringId::kHintMove, marker, text);
  menu_add_hint(box, HELP_HINT_BACK_GLYPH, StringId::kHintBack, marker, text);
}

void controls_options_draw() {
  ui_draw_panel_std(kControlsBandTop, kControlsBandBottom);
  text_printf_fit_centred(MENU_CENTRE_X, kControlsTitleY, kControlsTitleScale,
                          kControlsTitleScale, kControlsTitleW, *frontend_colour(kColourText),
                          LABEL_FORMAT, strings_get(StringId::kControls));
  // The side panels, frame and diagram hang from the list's current top. With a top of 260, the
  // frame runs from 46 to 256 and the diagram is placed at y 180.
  const float list_top = menu_state.layout_y;
  const Vec4* panel = frontend_colour(kColourPanel);
  ui_draw_panel(UI_K0, list_top, kControlsSideW, kControlsSideBottom, panel, PANEL_NO_LEFT);
  ui_draw_panel(STD_PANEL_RIGHT_X - kControlsSideW, list_top, STD_PANEL_RIGHT_X,
                kControlsSideBottom, panel, PANEL_NO_RIGHT);
  ui_draw_panel(kControlsFrameX0, kControlsFrameTop, kControlsFrameX1,
                list_top - kControlsFrameGap, panel, 0);
  const Vec4 hatch = vec4_scaled(*panel, kHatchDim);
  for (int32_t k = 0; k < kHatchLines; ++k) {
    // Each line falls from y 38 to 43 and the next starts again at 38, which gives the sawtooth: k
    // = 0 runs from x 0 to 16, k = 39 from 624 to 640. It fits between the band's bottom at 36 and
    // the frame's top at 46.
    draw_wide_line_c(float(k) * kHatchSpacing, kHatchY, float(k + 1) * kHatchSpacing,
                     kHatchY + kHatchDrop, hatch, hatch);
  }
  ui_draw_controls_diagram(MENU_CENTRE_X, list_top - kControlsDiagramLift, kControlsDiagramW, 1,
                           1, 1);
}

}  // namespace title
