/*
 * Turns player and side records into coloured text, either drawn straight to the screen or
 * appended to a caller's text box. Side records name their members by slot number, so the code
 * here that needs a member looks it up in the shared game_state through one range-checked helper
 * and copes with a null result. The row functions each append to the box they are given, so the
 * order in which the caller runs them is the order of the segments. They hand back the new segment
 * so that its gaps or width can still be adjusted.
 */
#include "frontend/pages/hud_helpers.h"

#include <algorithm>
#include <cstdio>

#include "frontend/menu/frontend_colours.h"
#include "objects/game_words.h"
#include "objects/sides.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"

namespace title {

namespace {

// A flash of 1 brightens the row by 1.5 and grows it by half the base scale.
constexpr float ICON_GLOW = 1.5f;
constexpr float ICON_GROW = 5.0f;
// Least cell widths of the counter and the score, so rows line up while numbers change.
constexpr float ROW_COUNTER_WIDTH = 6.0f;
constexpr float ROW_SCORE_WIDTH = 10.0f;
constexpr int32_t kPlayerColourBase = 11;
constexpr int32_t kMarkGlyphBase = 12;

// The unsigned comparison rejects negative slot numbers as well as those past the end, since -1
// becomes a huge value. Only the slot number is checked: i itself must already be a valid member
// index.
const PlayerSlot* MemberSlot(const SideRecord& side, int32_t i) {
  const int32_t s = side.member_slots[i];
  return uint32_t(s) < uint32_t(kMaxPlayerSlots) ? &game_state.slots[s] : nullptr;
}

}  // namespace

void player_colour_get(Vec4* out, int32_t player_number) {
  if (player_number >= 1 && player_number <= 4) {
    const Vec4& c = *frontend_colour(kPlayerColourBase + player_number);
    *out = {c.x * HUD_FACTOR, c.y * HUD_FACTOR, c.z * HUD_FACTOR, c.w};
  } else {
    *out = *frontend_colour(kColourText);
  }
}

// The colour number is the slot's player tag (its team + 1 in a multiplayer game), the same
// number that picks the ship's look and the join page's slot colour, so a side's row has the
// colour of its ships.
void side_colour_get(Vec4* out, const SideRecord& side) {
  const PlayerSlot* first = side.member_count >= 1 ? MemberSlot(side, 0) : nullptr;
  // Tag 0 lies outside 1..4, so a side whose first member does not resolve falls back to the plain
  // text colour.
  player_colour_get(out, first != nullptr ? first->player_tag : 0);
}

void hud_draw_icon_count(float x, float y, float flash, float scale, int32_t alignment,
                         int32_t count, uint8_t glyph, uint8_t numeric) {
  const Vec4& base = *frontend_colour(kColourText);
  // At flash 0 the factor is 1 and the colour is unchanged; at flash 1 it is 2.5. Alpha is left
  // out, so a flash never changes the opacity.
  const float glow = flash * ICON_GLOW + K_ONE;
  const Vec4 colour{base.x * glow, base.y * glow, base.z * glow, base.w};
  // For example, flash 0.5 and scale 2 give a size of 2 * (2.5 + 10) = 25 and lift the text by
  // 0.9.
  const float s = scale * (flash * ICON_GROW + HUD_SCALE);
  const float yd = y - flash * scale * HUD_FACTOR;
  char text[kTextLineChars + 1];
  // A count of 2 shows two glyphs and 4 shows glyph and number; a non-zero numeric forces the
  // number even for small counts.
  if (count <= 3 && numeric == 0) {
    const char glyphs[] = {char(glyph), char(glyph), char(glyph), '\0'};
    // A negative count would print every glyph through %.*s.
    std::snprintf(text, sizeof text, F_ICON_GLYPHS, std::max(count, 0), glyphs);
  } else if (alignment == 1) {
    // The number is passed before the glyph here, the reverse of the other alignments.
    std::snprintf(text, sizeof text, F_ICON_NUM_RIGHT, count, glyph);
  } else {
    std::snprintf(text, sizeof text, F_ICON_NUM, glyph, count);
  }
  if (alignment == 0) {
    text_printf(x, yd, s, s, colour, "%s", text);
  } else if (alignment == 1) {
    text_printf_right(x, yd, s, s, colour, "%s", text);
  } else {
    text_printf_centred(x, yd, s, s, colour, "%s", text);
  }
}

TextBoxLine* side_row_add_marks(const SideRecord& side, TextBox* box, const Vec4& colour) {
  TextBoxLine* last = nullptr;
  for (int32_t i = 0; i < side.member_count && i < kMaxPlayerSlots; ++i) {
    const PlayerSlot* slot = MemberSlot(side, i);
    // A member without a valid slot still gets a mark, the glyph for number 0, so the row keeps
    // one mark per member.
    const int32_t mark = slot != nullptr ? slot->player_number : 0;
    last = text_box_add_printf(box, colour, SLOT_GLYPH_FORMAT, mark + kMarkGlyphBase);
    // Marks added before the box filled up stay in it, although the caller gets null.
    if (last == nullptr) return nullptr;
    last->gap_before = HUD_FACTOR;
    last->gap_after = HUD_FACTOR;
  }
  return last;
}

TextBoxLine* side_row_add_lives(const SideRecord& side, TextBox* box, const Vec4& colour) {
  TextBoxLine* line = text_box_add_printf(box, colour, F_LIVES, side.lives);
  if (line != nullptr) line->gap_before = HUD_FACTOR;
  return line;
}

TextBoxLine* side_row_add_collected(const SideRecord& side, TextBox* box, const Vec4& colour) {
  TextBoxLine* line =
      text_box_add_printf(box, colour, F_COUNTER, number_to_text_grouped(side.multiplier));
  if (line != nullptr) line->min_width = ROW_COUNTER_WIDTH;
  return line;
}

TextBoxLine* side_row_add_score(const SideRecord& side, TextBox* box, const Vec4& colour) {
  TextBoxLine* line = text_box_add_printf(box, colour, LABEL_FORMAT,
                                          number_to_text_grouped(int64_t(side.score)));
  if (line != nullptr) line->min_width = ROW_SCORE_WIDTH;
  return line;
}

TextBoxLine* side_row_add_leader_mark(const SideRecord& /*side*/, TextBox* box,
                                      const Vec4& colour) {
  return text_box_add_printf(box, colour, "%s", F_LEADER);
}

TextBoxLine* side_row_add_tied_mark(const SideRecord& /*side*/, TextBox* box) {
  // The same mark as the leader's, told apart only by its fixed grey, which is why no colour is
  // passed in.
  return text_box_add_printf(box, Vec4{TIE_GREY, TIE_GREY, TIE_GREY, K_ONE}, "%s", F_LEADER);
}

bool side_is_in_play(const SideRecord& side) {
  if (game_state.end_condition != 0 || side.lives > 0) return true;
  for (int32_t i = 0; i < side.member_count && i < kMaxPlayerSlots; ++i) {
    const PlayerSlot* slot = MemberSlot(side, i);
    // Either sign is enough: a side with no lives left drops out only when no member has a player
    // object or a set in_play.
    if (slot != nullptr && (slot->player != nullptr || slot->in_play != 0)) return true;
  }
  return false;
}

}  // namespace title
