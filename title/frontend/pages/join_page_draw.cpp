// The join page's own drawing, after the menu has drawn the header and the cells: the four
// player panels (one per pad, touching the screen sides) and the frames and headings of the two
// mode blocks and the two grouping groups, bright where the cursor is and where they can be used.
#include <cmath>

#include "foundation/frame_input.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/join_layout.h"
#include "frontend/pages/join_page.h"
#include "online/user_slots.h"
#include "render/batch/wide_lines.h"
#include "render/text/stroke_text.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// The player area: a band at the top with its title, two rows of two panels.
constexpr float kJoinAreaTop = 4.0f;
constexpr float kJoinAreaBottom = 102.0f;
constexpr float kJoinAreaTitleY = 7.0f;
constexpr float kJoinAreaTitleScale = 9.0f;
constexpr float kJoinAreaTitleW = 200.0f;
constexpr float kJoinSlotW = 300.0f;
constexpr float kJoinSlotTop[2] = {20.0f, 61.0f};
constexpr float kJoinSlotH = 39.0f;
constexpr float kJoinSlotTextInset = 40.0f;
constexpr float kJoinSlotLine1Dy = 7.0f;
constexpr float kJoinSlotLine2Dy = 22.0f;
constexpr float kJoinSlotNameScale = 9.0f;
constexpr float kJoinSlotTextScale = 7.0f;
constexpr float kJoinSlotTextW = 200.0f;
constexpr float kJoinMarkInset = 12.0f;
constexpr float kJoinMarkDy = 8.0f;
constexpr float kJoinMarkScale = 22.0f;
// An empty slot's texts pulse between half and full strength of a brightened entry 8.
constexpr float PULSE_OFFSET = 1.0f;
constexpr float PULSE_SCALE = 0.25f;
constexpr float PULSE_BASE = 0.5f;
constexpr float EMPTY_TEXT_FACTOR = 2.6f;

// The two areas framed under the player panels: the mode blocks, then the grouping cells.
constexpr float kJoinUpperTop = 106.0f;
constexpr float kJoinUpperBottom = 226.0f;
constexpr float kJoinLowerTop = 232.0f;
constexpr float kJoinLowerBottom = 300.0f;
constexpr float kJoinHeadingDy = 4.0f;
constexpr float kJoinHeadingScale = 8.0f;
constexpr float kJoinBlockMargin = 6.0f;
constexpr float kJoinBlockBright = 1.0f;
constexpr float kJoinBlockDim = 0.35f;

constexpr int32_t kColourHeading = 4;
constexpr int32_t kColourEmptySlot = 8;
constexpr int32_t kColourBlock = 10;
constexpr int32_t kColourUnusable = 11;
constexpr int32_t kColourFirstTeam = 12;
// The glyph of player 1's mark; players 2..4 follow.
constexpr int32_t kGlyphFirstMark = 12;
// The role marks of the pair starting at slot 0: role 2, then role 1; each later pair two on.
constexpr int32_t kGlyphPairRole2 = 21;
constexpr int32_t kGlyphPairRole1 = 22;

// One framed area: two halves, each a group of cells with its heading.
struct Area {
  float top, bottom;
  float left_x0, left_x1, right_x0, right_x1;
  uint32_t left_heading, right_heading;
  bool left_usable, right_usable;
  bool left_lit, right_lit;
};

void DrawArea(const Area& a) {
  const float middle = (a.left_x1 + a.right_x0) * CENTRE_FACTOR;
  ui_draw_panel(UI_K0, a.top, middle, a.bottom, frontend_colour(kColourPanel), PANEL_NO_LEFT);
  ui_draw_panel(middle, a.top, STD_PANEL_RIGHT_X, a.bottom, frontend_colour(kColourPanel),
                PANEL_NO_RIGHT);
  const Vec4& block = *frontend_colour(kColourBlock);
  const Vec4 left = vec4_scaled(block, a.left_lit ? kJoinBlockBright : kJoinBlockDim);
  const Vec4 right = vec4_scaled(block, a.right_lit ? kJoinBlockBright : kJoinBlockDim);
  const float m = kJoinBlockMargin;
  ui_draw_panel(a.left_x0 - m, a.top + m, a.left_x1 + m, a.bottom - m, &left, PANEL_NO_LEFT);
  ui_draw_panel(a.left_x1 + m, a.top + m, a.right_x0 - m, a.bottom - m, &block, 0);
  ui_draw_panel(a.right_x0 - m, a.top + m, a.right_x1 + m, a.bottom - m, &right, PANEL_NO_RIGHT);
  const float y = a.top + kJoinHeadingDy;
  text_printf_centred((a.left_x0 + a.left_x1) * CENTRE_FACTOR, y, kJoinHeadingScale,
                      kJoinHeadingScale,
                      *frontend_colour(a.left_usable ? kColourHeading : kColourUnusable),
                      LABEL_FORMAT, strings_get(a.left_heading));
  text_printf_centred((a.right_x0 + a.right_x1) * CENTRE_FACTOR, y, kJoinHeadingScale,
                      kJoinHeadingScale,
                      *frontend_colour(a.right_usable ? kColourHeading : kColourUnusable),
                      LABEL_FORMAT, strings_get(a.right_heading));
  draw_wide_line_c(middle, a.top + m, middle, a.bottom - m, block, block);
}

// The glyph that marks a joined slot: its pair role, or its player mark.
char RoleMark(int32_t i) {
  const int32_t p = join_pair_first(i);
  const int32_t role = join_slots[i].role;
  if (p >= 0 && role == 1) return char(kGlyphPairRole1 + 2 * p);
  if (p >= 0 && role == 2) return char(kGlyphPairRole2 + 2 * p);
  return char(kGlyphFirstMark + i);
}

void DrawSlot(int32_t i) {
  const JoinSlot& s = join_slots[i];
  const bool left = i % 2 == 0;
  const float x0 = left ? UI_K0 : STD_PANEL_RIGHT_X - kJoinSlotW;
  const float x1 = x0 + kJoinSlotW;
  const float y0 = kJoinSlotTop[i / 2];
  const bool teamed = s.joined != 0 && s.team >= 0 && s.team <= 3;
  const Vec4& colour = *frontend_colour(teamed ? kColourFirstTeam + s.team : kColourEmptySlot);
  ui_draw_panel(x0, y0, x1, y0 + kJoinSlotH, &colour, left ? PANEL_NO_LEFT : PANEL_NO_RIGHT);

  // Texts start at the outer edge; the mark sits at the inner edge.
  const float outer = left ? x0 + kJoinSlotTextInset : x1 - kJoinSlotTextInset;
  const float inner = left ? x1 - kJoinMarkInset : x0 + kJoinMarkInset;
  auto fitted = left ? text_printf_fit : text_printf_fit_right;
  const char* name = user_slot_get(i)->name;
  if (s.joined == 0) {
    const float k =
        (std::cos(join_page_state.join_phase) + PULSE_OFFSET) * PULSE_SCALE + PULSE_BASE;
    const Vec4 text = vec4_scaled(colour, EMPTY_TEXT_FACTOR * k);
    fitted(outer, y0 + kJoinSlotLine1Dy, kJoinSlotNameScale, kJoinSlotNameScale,
           kJoinSlotTextW, text, JOIN_NAME_FORMAT, name);
    fitted(outer, y0 + kJoinSlotLine2Dy, kJoinSlotTextScale, kJoinSlotTextScale,
           kJoinSlotTextW, text, LABEL_FORMAT,
           strings_get(frame_pad_connected(i) ? StringId::kPressToJoin
                                              : StringId::kConnectController));
    return;
  }
  fitted(outer, y0 + kJoinSlotLine1Dy, kJoinSlotNameScale, kJoinSlotNameScale,
         kJoinSlotTextW, colour, JOIN_NAME_FORMAT, name);
  fitted(outer, y0 + kJoinSlotLine2Dy, kJoinSlotTextScale, kJoinSlotTextScale,
         kJoinSlotTextW, colour, JOIN_POINTS_FORMAT, strings_get(StringId::kScore),
         number_to_text_grouped(s.points_total));
  auto mark = left ? text_printf_right : text_printf;
  mark(inner, y0 + kJoinMarkDy, kJoinMarkScale, kJoinMarkScale, colour, SLOT_GLYPH_FORMAT,
       RoleMark(i));
}

}  // namespace

void join_page_draw() {
  join_page_draw_slots();
  const int32_t c = menu_get_cursor();
  const int32_t n = join_count_joined();
  const bool group = n >= 2;
  const int32_t cell_group = c >= 0 && c < kJoinItemCount ? join_item_group(c) : -1;
  const float mode_right = JOIN_MODE_X0 + 6 * JOIN_MODE_PITCH_X + JOIN_BLOCK_GAP -
                           (JOIN_MODE_PITCH_X - JOIN_MODE_W);
  DrawArea({kJoinUpperTop, kJoinUpperBottom, JOIN_MODE_X0,
            JOIN_MODE_X0 + 3 * JOIN_MODE_PITCH_X - (JOIN_MODE_PITCH_X - JOIN_MODE_W),
            JOIN_MODE_X0 + 3 * JOIN_MODE_PITCH_X + JOIN_BLOCK_GAP, mode_right,
            StringId::kCompetitive, StringId::kCooperative,
            group && !(join_page_state.pairs_on != 0 && n < 3), group,
            group && cell_group == kJoinGroupCompetitive,
            group && cell_group == kJoinGroupCooperative});
  DrawArea({kJoinLowerTop, kJoinLowerBottom, JOIN_MODE_X0,
            JOIN_MODE_X0 + 3 * JOIN_LAYOUT_PITCH_X + JOIN_LAYOUT_W, JOIN_PAIRS_X0,
            JOIN_PAIRS_X0 + JOIN_PAIRS_PITCH_X + JOIN_PAIRS_W, StringId::kTeamLayout,
            StringId::kPairs, n > 2, n > 1, group && cell_group == kJoinGroupLayout,
            group && cell_group == kJoinGroupPairs});
}

void join_page_draw_slots() {
  ui_draw_panel_std(kJoinAreaTop, kJoinAreaBottom);
  text_printf_fit_centred(MENU_CENTRE_X, kJoinAreaTitleY, kJoinAreaTitleScale,
                          kJoinAreaTitleScale, kJoinAreaTitleW, *frontend_colour(kColourText),
                          LABEL_FORMAT, strings_get(StringId::kPlayersTitle));
  for (int32_t i = 0; i < kJoinSlotCount; ++i) DrawSlot(i);
}

}  // namespace title
