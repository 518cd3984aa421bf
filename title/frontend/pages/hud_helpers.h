// Small drawing helpers of the in-game scoreboard and the score tables: the colour of a player
// and of a side, the icon row of lives and bombs, the segments of a side's scoreboard row, and
// whether a side is still in play. They hold no state.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

struct SideRecord;
struct TextBox;
struct TextBoxLine;

// Gap of mark and lives segments; the factor on a player colour's red, green and blue.
inline constexpr float HUD_FACTOR = 0.9f;
// The icon row's base scale; the timer's x scale and the row gap of the scoreboard.
inline constexpr float HUD_SCALE = 10.0f;
inline constexpr float K_ONE = 1.0f;
// Red, green and blue of the mark of sides tied for the lead.
inline constexpr float TIE_GREY = 0.5f;

// Players 1..4: colour entry 11 + n with red, green and blue times HUD_FACTOR; any other n:
// entry 2 unchanged.
void player_colour_get(Vec4* out, int32_t player_number);
// The colour of the side's first member's player, or entry 2 for a side without members.
void side_colour_get(Vec4* out, const SideRecord& side);
// A count of lives or bombs: up to three glyphs (a negative count draws none), else glyph and
// number; it brightens, grows and rises with flash. Alignment 0 starts at x, 1 ends at x, other
// values centre on x.
void hud_draw_icon_count(float x, float y, float flash, float scale, int32_t alignment,
                         int32_t count, uint8_t glyph, uint8_t numeric);

// Side-row segments; each returns the segment added, or null when the box is full.
// One mark glyph per member; the last one added, or null for a side without members.
TextBoxLine* side_row_add_marks(const SideRecord& side, TextBox* box, const Vec4& colour);
TextBoxLine* side_row_add_lives(const SideRecord& side, TextBox* box, const Vec4& colour);
TextBoxLine* side_row_add_collected(const SideRecord& side, TextBox* box, const Vec4& colour);
TextBoxLine* side_row_add_score(const SideRecord& side, TextBox* box, const Vec4& colour);
TextBoxLine* side_row_add_leader_mark(const SideRecord& side, TextBox* box, const Vec4& colour);
TextBoxLine* side_row_add_tied_mark(const SideRecord& side, TextBox* box);

// A time-limited game keeps every side in play; else lives or a member still playing.
bool side_is_in_play(const SideRecord& side);

}  // namespace title
