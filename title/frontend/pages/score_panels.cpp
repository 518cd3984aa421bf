/*
 * Builds the score page's bands out of panel segments that share fixed x positions, then prints
 * the band's text over them. The public functions differ in how they cut the width and where they
 * place the text; the box shapes and the value printing sit in shared helpers. The returned
 * advance includes the gap below the band, so a caller stacks bands by adding the results to its
 * y.
 */
#include "frontend/pages/score_panels.h"

#include "frontend/menu/frontend_colours.h"
#include "render/batch/wide_lines.h"
#include "render/text/stroke_text.h"
#include "strings/fixed_texts.h"

namespace title {

namespace {

// Every segment is a full panel: fill, grid and all four edges.
constexpr uint32_t kSegmentFlags = 0;

// Takes a height where the panel call wants a bottom edge, and a colour entry rather than a
// colour.
void segment(float x0, float x1, float y, float height, int32_t colour) {
  ui_draw_panel(x0, y, x1, y + height, frontend_colour(colour), kSegmentFlags);
}

// The middle column runs from 44 to 596, with 4 units free on either side of it.
void three_columns(float y, float height) {
  segment(UI_K0, SC_COL_X1, y, height, kScoreColourBox);
  segment(SC_COL_X2, SC_COL_X3, y, height, kScoreColourBox);
  segment(SC_COL_X4, STD_PANEL_RIGHT_X, y, height, kScoreColourBox);
}

float bar_text_y(float y) { return y + SC_BAR_TEXT_DOWN - SC_BAR_TEXT_UP; }

// The caller supplies text_y because the two bars offset their digits differently. A bar 28 high
// returns 31.
float value_bar(float y, float height, int64_t value, float scale, float text_y) {
  three_columns(y, height);
  text_printf_centred(SC_CENTRE_X, text_y, scale, scale, *frontend_colour(kScoreColourText),
                      LABEL_FORMAT, number_to_text_grouped(value));
  return height + SC_GAP;
}

}  // namespace

float score_draw_heading(float y, const char* text) {
  segment(UI_K0, SC_HEAD_X1, y, SC_ROW_H, kScoreColourBar);
  segment(SC_HEAD_X2, SC_HEAD_X3, y, SC_ROW_H, kScoreColourBar);
  segment(SC_HEAD_X4, STD_PANEL_RIGHT_X, y, SC_ROW_H, kScoreColourBar);
  text_printf_fit_centred(SC_CENTRE_X, bar_text_y(y), SC_TEXT_SCALE, SC_TEXT_SCALE,
                          SC_HEAD_TEXT_W, *frontend_colour(kScoreColourHeading), LABEL_FORMAT,
                          text);
  return SC_HEAD_ADVANCE;
}

// The small piece from 318 to 322 sits over the split box's divider at 320, and the inner edges
// 316 and 324 match that box's halves, so the two bands line up when stacked.
float score_draw_captions(float y, const char* left, const char* right) {
  segment(UI_K0, SC_CAPTION_X1, y, SC_ROW_H, kScoreColourBar);
  segment(SC_CAPTION_X2, SC_CAPTION_X3, y, SC_ROW_H, kScoreColourBar);
  segment(SC_CAPTION_X4, SC_CAPTION_X5, y, SC_ROW_H, kScoreColourBar);
  segment(SC_CAPTION_X6, SC_CAPTION_X7, y, SC_ROW_H, kScoreColourBar);
  segment(SC_CAPTION_X8, STD_PANEL_RIGHT_X, y, SC_ROW_H, kScoreColourBar);
  const Vec4& colour = *frontend_colour(kScoreColourHeading);
  text_printf_fit_centred(SC_CAPTION_LEFT_X, bar_text_y(y), SC_TEXT_SCALE, SC_TEXT_SCALE,
                          SC_CAPTION_W, colour, LABEL_FORMAT, left);
  text_printf_fit_centred(SC_CAPTION_RIGHT_X, bar_text_y(y), SC_TEXT_SCALE, SC_TEXT_SCALE,
                          SC_CAPTION_W, colour, LABEL_FORMAT, right);
  return SC_HEAD_ADVANCE;
}

// Centres the digits by lifting them half their scale: a bar at y = 61 with height 28 prints at 61
// + 14 - 8 = 67.
float score_draw_value_bar(float y, float height, int64_t value) {
  return value_bar(y, height, value, SC_VALUE_SCALE, y + height * SC_CENTRING - SC_VALUE_LIFT);
}

// Lifts by the 3-unit gap instead: with height 22 the text goes to y + 11 - 3 = y + 8.
float score_draw_value_bar_b(float y, float height, int64_t value) {
  return value_bar(y, height, value, SC_VALUE_SCALE_B, y + height * SC_CENTRING - SC_GAP);
}

float score_draw_box(float y, float height) {
  three_columns(y, height);
  return height + SC_GAP;
}

float score_draw_split_box(float y, float height) {
  segment(UI_K0, SC_COL_X1, y, height, kScoreColourBox);
  segment(SC_COL_X2, SC_SPLIT_X1, y, height, kScoreColourBox);
  segment(SC_SPLIT_X2, SC_COL_X3, y, height, kScoreColourBox);
  segment(SC_COL_X4, STD_PANEL_RIGHT_X, y, height, kScoreColourBox);
  // Runs down the middle of the 8-unit gap left between the two inner segments.
  draw_wide_line(SC_CENTRE_X, y, SC_CENTRE_X, y + height, *frontend_colour(kScoreColourBar));
  return height + SC_GAP;
}

}  // namespace title
