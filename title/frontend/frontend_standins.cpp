// Stand-ins for the front end's routines until it is built; each does nothing. When the front end
// lands its real routine, delete its stand-in here in the same commit.
#include "frontend/frontend_render.h"
#include "frontend/popup_dialog.h"
#include "render/device/render_constants.h"

namespace title {

PopupDialog popup_dialog{};
void dialog_show_save_check(DialogConfirmCallback /*confirm*/, int32_t /*value*/) {}
void menu_open_start_page() {}

float composite_bloom_factor = kLevelHigh;

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

}  // namespace title
