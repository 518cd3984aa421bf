// Stand-ins for the front end's routines until it is built; each does nothing. When the front end
// lands its real routine, delete its stand-in here in the same commit.
#include "frontend/frontend_render.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/popup_dialog.h"
#include "render/device/render_constants.h"

namespace title {

PopupDialog popup_dialog{};
void dialog_show_save_check(DialogConfirmCallback /*confirm*/, int32_t /*value*/) {}
void menu_open_start_page() {}

float composite_bloom_factor = kLevelHigh;

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

// The backdrop's variables at their defaults, unregistered, until the front end's globals
// register them.
// The switches start as the construction catalogue has them: band and heading off.
TunableFlag menu_backdrop_panel{{}, 0, 0};
TunableFlag menu_backdrop_title{{}, 0, 0};
TunableFlag menu_backdrop_strip{{}, 1, 1};
TunableFlag menu_backdrop_picture{{}, 1, 1};
TunableFlag menu_backdrop_kind1{{}, 0, 0};
TunableFlag main_menu_panel{{}, 1, 1};
TunableFloat strip_x{{}, 0.0f, 0.0f, -640.0f, 640.0f, 0.0f};
TunableFloat strip_y{{}, 24.0f, 24.0f, -360.0f, 360.0f, 0.0f};
TunableFloat strip_h{{}, 100.0f, 100.0f, 0.0f, 360.0f, 0.0f};
TunableFloat strip_level_base{{}, 0.3f, 0.3f, 0.0f, 2.0f, 0.0f};
TunableFloat strip_level_swing{{}, 0.1f, 0.1f, 0.0f, 2.0f, 0.0f};
TunableFloat strip_rate{{}, 1.0f, 1.0f, 0.0f, 10.0f, 0.0f};
TunableFloat picture_x{{}, 575.0f, 575.0f, 0.0f, 640.0f, 0.0f};
TunableFloat picture_dy{{}, 50.0f, 50.0f, -360.0f, 360.0f, 0.0f};
TunableFloat picture_size{{}, 0.8f, 0.8f, 0.0f, 4.0f, 0.0f};
TunableFloat picture_level_base{{}, 0.5f, 0.5f, 0.0f, 2.0f, 0.0f};
TunableFloat picture_level_swing{{}, 0.2f, 0.2f, 0.0f, 2.0f, 0.0f};
TunableFloat picture_rate{{}, 1.7f, 1.7f, 0.0f, 10.0f, 0.0f};
TunableFloat banner_phase_scale{{}, 1.0f, 1.0f, 0.0f, 10.0f, 0.0f};

}  // namespace title
