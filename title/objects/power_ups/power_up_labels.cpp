// The label hook of the object draw pass: the hint over every PowerUp during the first seconds
// of a game, and the side's rank over each player whose rank label is showing.
#include <algorithm>

#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/object_calls.h"
#include "objects/object_draw.h"
#include "objects/power_ups/power_up.h"
#include "objects/power_ups/power_up_hooks.h"
#include "render/text/stroke_text.h"
#include "world/arena.h"

namespace title {

namespace {

Vec4 Scaled(const Vec4& c, float k) { return {c.x * k, c.y * k, c.z * k, c.w * k}; }

// Labels keep this far inside the walls' lines, clear of their glow.
constexpr float kLabelWallClearance = 4.0f;

// Where a label of `text` beside an object at `at` is drawn (its top-left corner; a glyph is one
// scale unit high, y grows down the screen): `dx` to the object's right as laid out, or as far
// to its left when that would cross the right wall, and held inside all four walls.
Point2 LabelInsideWalls(const Point2& at, float dx, float dy, const char* text) {
  const float w = text_measure(text) * power_up_label_scale;
  const float h = power_up_label_scale;
  const float right = arena_extent_x - kLabelWallClearance;
  const float bottom = arena_extent_y - kLabelWallClearance;
  float x = at.x + dx;
  if (x + w > right) x = at.x - dx - w;
  // A label wider than the arena starts at its left wall.
  x = std::max(std::min(x, right - w), -right);
  const float y = std::max(std::min(at.y + dy, bottom - h), -bottom);
  return {x, y};
}

// Full until the last second of the hint, then fading with the time left.
float HintFade() {
  const double left = static_cast<double>(power_up_label_time) - static_cast<double>(game_state.game_clock);
  const auto f = static_cast<float>(left);
  if (f >= 1.0f) return static_cast<float>(appear_ring_period);
  if (!(left > 0.0)) return label_fade_floor;
  return f;
}

void DrawHints() {
  if (!(game_state.game_clock < power_up_label_time)) return;
  const float fade = HintFade();
  ObjectList& list = object_lists[kListPowerUps];
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    const GameObject& p = *n->owner;
    const char* text = strings_get(StringId::kPowerUp);
    const Point2 at = LabelInsideWalls(p.position, power_up_start_speed, -appear_ring_rate, text);
    text_printf_glow(at.x, at.y, power_up_label_scale, power_up_label_scale,
                     Scaled(p.colour, fade), text_format_plain, text);
  }
}

void DrawRankLabels() {
  for (int32_t s = 0; s < game_state.side_count && s < kMaxSides; ++s) {
    const SideRecord& side = game_state.sides[s];
    for (int32_t j = 0; j < side.member_count && j < kMaxPlayerSlots; ++j) {
      const PlayerBase* p =
          as_player(game_state.slots[player_record_index(side.member_slots[j])].player);
      if (p == nullptr || !(p->rank_label_fade > 0.0f)) continue;
      // Ranks 0..3 are kRank1st..kRank4th, four ids in a row.
      const char* text = side.rank >= 0 && side.rank <= 3
                             ? strings_get(StringId::kRank1st + side.rank)
                             : rank_label_fallback;
      const float dx = p->shield_time > 0.0f ? rank_label_offset_marked : rank_label_offset;
      const Point2 at = LabelInsideWalls(p->position, dx, -appear_ring_rate, text);
      text_printf_glow(at.x, at.y, power_up_label_scale, power_up_label_scale,
                       Scaled(p->colour, p->rank_label_fade), text_format_plain, text);
    }
  }
}

}  // namespace

void power_up_labels_draw() {
  DrawHints();
  DrawRankLabels();
}

}  // namespace title
