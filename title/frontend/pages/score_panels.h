// The bands the score page stacks downwards: a heading bar, a two-caption bar, two value bars
// that show one grouped number, a plain box and a box split by a vertical divider. Each takes the
// y of its top edge, spans the standard panel's width in fixed segments, and returns the advance
// its caller adds to a running y. No state; main thread, inside the page draw.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"

namespace title {

// Layout (layout units, 640 x 360, y downwards). The segments of every band line up in three
// columns: a narrow end piece at each side and the wide middle, with small gaps between.
inline constexpr float SC_CENTRE_X = 320.0f;
inline constexpr float SC_TOP_Y = 44.0f;          // every view's first heading
inline constexpr float SC_LIST_RIGHT_X = 588.0f;  // the friends' scroll bar; co-op scores end here
inline constexpr float SC_ROW_H = 14.0f;          // heading and caption bars; the lists' row step
inline constexpr float SC_HEAD_ADVANCE = 17.0f;   // a bar plus the gap under it
inline constexpr float SC_GAP = 3.0f;
inline constexpr float SC_CENTRING = 0.5f;
inline constexpr float SC_BAR_TEXT_DOWN = 3.0f;   // text baseline = y + down - up
inline constexpr float SC_BAR_TEXT_UP = 0.0f;
inline constexpr float SC_TEXT_SCALE = 8.0f;
inline constexpr float SC_HEAD_TEXT_W = 400.0f;
inline constexpr float SC_CAPTION_W = 240.0f;
inline constexpr float SC_CAPTION_LEFT_X = 180.0f;
inline constexpr float SC_CAPTION_RIGHT_X = 460.0f;
inline constexpr float SC_VALUE_SCALE = 16.0f;
inline constexpr float SC_VALUE_SCALE_B = 12.0f;
inline constexpr float SC_VALUE_LIFT = 8.0f;      // half the first bar's text height
inline constexpr float SC_HEAD_X1 = 40.0f;
inline constexpr float SC_HEAD_X2 = 44.0f;
inline constexpr float SC_HEAD_X3 = 596.0f;
inline constexpr float SC_HEAD_X4 = 600.0f;
inline constexpr float SC_CAPTION_X1 = 40.0f;
inline constexpr float SC_CAPTION_X2 = 44.0f;
inline constexpr float SC_CAPTION_X3 = 316.0f;
inline constexpr float SC_CAPTION_X4 = 318.0f;
inline constexpr float SC_CAPTION_X5 = 322.0f;
inline constexpr float SC_CAPTION_X6 = 324.0f;
inline constexpr float SC_CAPTION_X7 = 596.0f;
inline constexpr float SC_CAPTION_X8 = 600.0f;
inline constexpr float SC_COL_X1 = 40.0f;
inline constexpr float SC_COL_X2 = 44.0f;
inline constexpr float SC_COL_X3 = 596.0f;
inline constexpr float SC_COL_X4 = 600.0f;
inline constexpr float SC_SPLIT_X1 = 316.0f;
inline constexpr float SC_SPLIT_X2 = 324.0f;

// Colour entries: the boxes and value bars, plain text, heading text, the bars and divider.
inline constexpr int32_t kScoreColourBox = 0;
inline constexpr int32_t kScoreColourText = 2;
inline constexpr int32_t kScoreColourHeading = 4;
inline constexpr int32_t kScoreColourBar = 10;

// A heading bar, the text fitted and centred on SC_CENTRE_X; advances SC_HEAD_ADVANCE.
float score_draw_heading(float y, const char* text);
// A caption bar with a text centred in each half; advances SC_HEAD_ADVANCE.
float score_draw_captions(float y, const char* left, const char* right);
// A box `height` high with the grouped value centred in it (scale SC_VALUE_SCALE); never a
// placeholder. Advances height + SC_GAP.
float score_draw_value_bar(float y, float height, int64_t value);
// As score_draw_value_bar with the smaller scale SC_VALUE_SCALE_B and its own baseline.
float score_draw_value_bar_b(float y, float height, int64_t value);
// A box `height` high (0 still draws flat segments); advances height + SC_GAP.
float score_draw_box(float y, float height);
// A box with a gap in the middle and a divider line on SC_CENTRE_X; advances height + SC_GAP.
float score_draw_split_box(float y, float height);

}  // namespace title
