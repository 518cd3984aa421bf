// Where the menu draw puts things, in layout units (640 x 360, y downwards). Pages that line up
// with the menu (the intro, the mode page) read the same values.
#pragma once

#include "frontend/menu/ui_panels.h"

namespace title {

// Half-width factor of centred rows and of the name block.
inline constexpr float CENTRE_FACTOR = 0.5f;
inline constexpr float MENU_CENTRE_X = 320.0f;
inline constexpr float MENU_RIGHT_X = STD_PANEL_RIGHT_X;
// Text scale of header, value, title and name text; also the gap between rows and blocks.
inline constexpr float MENU_TEXT_SCALE = 8.0f;

// The list grows upwards from here; the title sits above the list.
inline constexpr float MENU_BASE_Y = 320.0f;
// A page with a header (the button hints) puts the hint band here, under its list: the header
// leaves layout_y at this line, so the list grows upwards from it and ends one row gap above
// the band. The band and the user's name below it stay on screen.
inline constexpr float MENU_HEADER_BASE_Y = 306.0f;
inline constexpr float MENU_HEADER_H = 14.0f;
inline constexpr float MENU_HEADER_TEXT_DY = 3.0f;
inline constexpr float MENU_HEADER_TEXT_W = 600.0f;

// Rows: an unselected row is MENU_HEADER_H + label_scale high, rows MENU_TEXT_SCALE apart; the
// reserved height matches the drawn rows because pitch and value space follow from them.
inline constexpr float MENU_SELECTED_ROW_H = 30.0f;
inline constexpr float MENU_ROW_PITCH = MENU_HEADER_H + MENU_TEXT_SCALE;
inline constexpr float MENU_VALUE_SPACE = MENU_SELECTED_ROW_H - MENU_HEADER_H;
inline constexpr float MENU_MAX_LIST_W = 400.0f;
inline constexpr float MENU_LIST_MARGIN = 40.0f;
inline constexpr float MENU_INSET = 3.0f;
inline constexpr float MENU_LABEL_DY = 7.0f;
inline constexpr float MENU_VALUE_DY = 26.0f;

// The selected label's brightness swings between 1.3 and 1.7 times the text colour: the
// highlighted item stays brighter than its neighbours (drawn at 1.0) at every point of the pulse.
inline constexpr float MENU_PULSE_AMP = 1.0f;
inline constexpr float MENU_PULSE_SCALE = 0.2f;
inline constexpr float MENU_PULSE_BASE = 1.3f;

// Title glyphs are wide; a title too tall at that width is drawn with glyphs as wide as high.
inline constexpr float MENU_TITLE_SCALE_X = 18.0f;
inline constexpr float MENU_TITLE_SCALE_Y = 14.0f;
inline constexpr float MENU_TITLE_MARGIN = 12.0f;
// Two title lines fit; a third makes the title narrow its glyphs.
inline constexpr float MENU_TITLE_MAX_H = 60.0f;
inline constexpr float MENU_TITLE_WRAP_W = 560.0f;
// Flagged titles leave room for the spinners at their sides.
inline constexpr float MENU_TITLE_WRAP_W_FLAGGED = 400.0f;

// The dialog spinners: eight segments trailing behind the leading one, the second spinner a
// mirror image of the first.
inline constexpr float SPIN_SPEED = 3.0f;
inline constexpr float SPIN_STEP = 0.35f;
inline constexpr float SPIN_HALF_ARC = 0.15f;
inline constexpr float SPIN_OUTER_R = 14.0f;
inline constexpr float SPIN_INNER_R = 9.0f;
inline constexpr float SPIN_X_A = 90.0f;
inline constexpr float SPIN_X_B = 550.0f;
inline constexpr float SPIN_MIRROR_B = -1.0f;

inline constexpr float MENU_NAME_Y = 344.0f;
inline constexpr float MENU_NAME_PAD = 8.0f;
inline constexpr float ICON_GREY = 0.4f;
inline constexpr float ICON_LIT = 1.0f;

}  // namespace title
