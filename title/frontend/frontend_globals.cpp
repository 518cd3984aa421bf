/*
 * Defines the front end's shared commands, switches, numbers and anchors, and pairs each with a
 * small function that registers it under its name. The definitions carry no defaults: those, and
 * the limits of the numbers, are in the functions, which run through the table of construction
 * indexes handed out by the accessor at the end. A new global therefore needs a definition, a
 * function and a table row. The two page commands at the bottom are handlers of entries registered
 * here; each opens its page first and then sets the header and the alternate back handler.
 */
#include "frontend/frontend_globals.h"

#include "flow/session.h"
#include "foundation/global_families.h"
#include "frontend/frontend_render.h"
#include "frontend/pages/high_score_commands.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/mode_page.h"
#include "render/device/render_constants.h"

namespace title {

CommandEntry hiscore_cmd_random_0;
CommandEntry hiscore_cmd_random_1;
CommandEntry hiscore_cmd_random_2;
CommandEntry menu_page_cmd_a;
CommandEntry menu_page_cmd_b;
CommandEntry unlock_cmd_2;
CommandEntry unlock_cmd_1;
CommandEntry unlock_cmd_0;
TunableFlag mode_page_extra_line;
TunableFlag menu_backdrop_panel;
TunableFlag menu_backdrop_title;
TunableFlag menu_backdrop_strip;
TunableFlag main_menu_panel;
TunableFlag menu_backdrop_picture;
TunableFlag menu_backdrop_kind1;
TunableFloat strip_x;
TunableFloat strip_y;
TunableFloat strip_h;
TunableFloat strip_level_base;
TunableFloat strip_level_swing;
TunableFloat strip_rate;
TunableFloat picture_x;
TunableFloat picture_dy;
TunableFloat picture_level_base;
TunableFloat picture_size;
TunableFloat picture_level_swing;
TunableFloat picture_rate;
TunableVec3 controls_anchors[kControlsAnchorCount];

namespace {

// Layout units: the screen is 640 x 360. The strip runs the full width near the top and ends,
// with the square picture at its right end, above the main menu's first row (its top at about
// 101 units with the menu's six items).
constexpr float kScreenW = 640.0f;
constexpr float kScreenH = 360.0f;

// Adapter: a back handler must take the controls and the item, while the mode selection's opener
// takes nothing, so both arguments are dropped.
void ModeSelectBack(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_mode_select(); }

// The three commands share one handler and differ only in name and in the closing number, 0 to 2.
void hiscore_0() { global_command_entry(hiscore_cmd_random_0, "hiscore_cmd_random_0", high_score_insert_random, 0); }
void hiscore_1() { global_command_entry(hiscore_cmd_random_1, "hiscore_cmd_random_1", high_score_insert_random, 1); }
void hiscore_2() { global_command_entry(hiscore_cmd_random_2, "hiscore_cmd_random_2", high_score_insert_random, 2); }
void page_a() { global_command_entry(menu_page_cmd_a, "menu_page_cmd_a", menu_page_cmd_open_a, 0); }
void page_b() { global_command_entry(menu_page_cmd_b, "menu_page_cmd_b", menu_page_cmd_open_b, 0); }
// The unlock commands are built from 2 down to 0, so the number in the name runs against the
// construction index: 347 is unlock_cmd_2 and 349 is unlock_cmd_0.
void unlock_2() { global_command_entry(unlock_cmd_2, "unlock_cmd_2", mode_unlock_command, 2); }
void unlock_1() { global_command_entry(unlock_cmd_1, "unlock_cmd_1", mode_unlock_command, 1); }
void unlock_0() { global_command_entry(unlock_cmd_0, "unlock_cmd_0", mode_unlock_command, 0); }
void extra_line() { global_flag_tunable(mode_page_extra_line, "mode_page_extra_line", false); }
void backdrop_panel() { global_flag_tunable(menu_backdrop_panel, "menu_backdrop_panel", false); }
void backdrop_title() { global_flag_tunable(menu_backdrop_title, "menu_backdrop_title", false); }
void backdrop_strip() { global_flag_tunable(menu_backdrop_strip, "menu_backdrop_strip", true); }
void menu_panel() { global_flag_tunable(main_menu_panel, "main_menu_panel", true); }
void backdrop_picture() { global_flag_tunable(menu_backdrop_picture, "menu_backdrop_picture", true); }
void backdrop_kind1() { global_flag_tunable(menu_backdrop_kind1, "menu_backdrop_kind1", false); }
// The limits in these calls are metadata and do not stop a value outside them from being stored; a
// reader that needs the range must apply it, as tunable_sane does.
void strip_x_c() { global_float_tunable(strip_x, "strip_x", 0.0f, -kScreenW, kScreenW); }
void strip_y_c() { global_float_tunable(strip_y, "strip_y", 4.0f, -kScreenH, kScreenH); }
// With the top at 4 the strip ends at 4 + 88 = 92 units, clear of the first menu row at about 101.
// Raising either default by more than about 9 makes them overlap.
void strip_h_c() { global_float_tunable(strip_h, "strip_h", 88.0f, 0.0f, kScreenH); }
void strip_base_c() { global_float_tunable(strip_level_base, "strip_level_base", 0.7f, 0.0f, 2.0f); }
// Around the base of 0.7 this swing moves the strip's brightness between 0.55 and 0.85.
void strip_swing_c() { global_float_tunable(strip_level_swing, "strip_level_swing", 0.15f, 0.0f, 2.0f); }
void strip_rate_c() { global_float_tunable(strip_rate, "strip_rate", 1.0f, 0.0f, 10.0f); }
void picture_x_c() { global_float_tunable(picture_x, "picture_x", 560.0f, 0.0f, kScreenW); }
// Measured from strip_y, so the picture follows the strip up and down: 4 + 44 = 48 is also the
// strip's middle, 4 + 88 / 2. A new strip_h needs half its change added here to keep the picture
// centred.
void picture_dy_c() { global_float_tunable(picture_dy, "picture_dy", 44.0f, -kScreenH, kScreenH); }
void picture_base_c() { global_float_tunable(picture_level_base, "picture_level_base", 0.8f, 0.0f, 2.0f); }
void picture_size_c() { global_float_tunable(picture_size, "picture_size", 0.84f, 0.0f, 4.0f); }
void picture_swing_c() { global_float_tunable(picture_level_swing, "picture_level_swing", 0.2f, 0.0f, 2.0f); }
// Differs from the strip's rate of 1.0, so the two brightnesses do not pulse in step.
void picture_rate_c() { global_float_tunable(picture_rate, "picture_rate", 1.7f, 0.0f, 10.0f); }
// On the pad picture (800 x 512): the left and right sticks, then the left and right triggers
// and the left and right shoulder buttons.
void anchor_0() { global_vec3_tunable(controls_anchors[0], "controls_anchor_0", -0.3625f, -0.121f, 0.0f); }
// In half picture sizes, 400 x 256: 0.2 x 400 = 80 pixels across from the centre and 0.172 x 256,
// about 44, down.
void anchor_1() { global_vec3_tunable(controls_anchors[1], "controls_anchor_1", 0.2f, 0.172f, 0.0f); }
// Anchors 2 and 3, and likewise 4 and 5, are mirror images: equal y and opposite x, so a change to
// one side needs the same change on the other.
void anchor_2() { global_vec3_tunable(controls_anchors[2], "controls_anchor_2", -0.3925f, -0.68f, 0.0f); }
void anchor_3() { global_vec3_tunable(controls_anchors[3], "controls_anchor_3", 0.3925f, -0.68f, 0.0f); }
void anchor_4() { global_vec3_tunable(controls_anchors[4], "controls_anchor_4", -0.45f, -0.54f, 0.0f); }
void anchor_5() { global_vec3_tunable(controls_anchors[5], "controls_anchor_5", 0.45f, -0.54f, 0.0f); }

// The indexes run from 342 to 374 without a gap, in the order of the functions above. Nothing
// checks the table against the definitions: a global left out compiles but is not registered from
// here.
constexpr GlobalInitializer kInitializers[] = {
    {342, hiscore_0},      {343, hiscore_1},       {344, hiscore_2},        {345, page_a},
    {346, page_b},         {347, unlock_2},        {348, unlock_1},         {349, unlock_0},
    {350, extra_line},     {351, backdrop_panel},  {352, backdrop_title},   {353, backdrop_strip},
    {354, menu_panel},     {355, backdrop_picture}, {356, backdrop_kind1},  {357, strip_x_c},
    {358, strip_y_c},      {359, strip_h_c},       {360, strip_base_c},     {361, strip_swing_c},
    {362, strip_rate_c},   {363, picture_x_c},     {364, picture_dy_c},     {365, picture_base_c},
    {366, picture_size_c}, {367, picture_swing_c}, {368, picture_rate_c},   {369, anchor_0},
    {370, anchor_1},       {371, anchor_2},        {372, anchor_3},         {373, anchor_4},
    {374, anchor_5},
};

}  // namespace

void menu_page_cmd_open_a(int32_t /*argument*/) {
  // Both this back handler and the alternate one set next lead to the mode selection.
  menu_open({.back = ModeSelectBack});
  menu_set_alt_back_handler(ModeSelectBack);
  menu_set_header_callback(menu_hint_header_back);
}

// Its own input was a test page's; here A and B both lead back to the main menu, so the page is
// never a dead end.
void menu_page_cmd_open_b(int32_t /*argument*/) {
  menu_open({});
  menu_set_header_callback(menu_hint_header);
  menu_set_alt_back_handler(main_menu_return);
  // Opening this page changes the session as well as the menu.
  session_set_current_user(0);
}

InitializerBlock frontend_global_initializers() { return kInitializers; }

}  // namespace title
