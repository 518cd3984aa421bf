// The Pickup class: construction, its per-object step, its draws and its collection.
#include "objects/pickup.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "strings/string_slots.h"
#include "objects/type_ids.h"
#include "objects/flow_calls.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/capture_zone_queries.h"
#include "objects/object_calls.h"
#include "render/batch/glow_lines.h"
#include "render/batch/wide_lines.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"
#include "runtime/kernel/tick_count.h"

namespace title {

namespace {

uint32_t (*tick_source)() = &zev::kernel::GetTickCount;

// Uses up one word of the shared game generator, so adding, dropping or reordering calls changes
// every later draw from it.
float RandomFraction() {
  const uint32_t w = rng_next_u32(game_rng);
  return static_cast<float>(w) * random_word_scale;
}

Vec4 TunableColour(const TunableVec4& t) {
  return {t.value[0], t.value[1], t.value[2], t.value[3]};
}

// Where a pickup's label stands: across the ship that took it from the arena's nearer top or
// bottom wall, clear of its hull by pickup_label_gap, so the ship stays in sight; in a corner the
// walls would otherwise hold the label on the ship.
Point2 LabelPosition(const PlayerBase& player) {
  // A ship of radius 10 at y = -50 gets clear = 10 + 4 + 7 = 21 and side +1, so its label stands
  // at y = -29, toward the middle. At y = 0 the side is -1.
  const float clear = player.radius + pickup_label_gap + pickup_label_half_height;
  const float side = player.position.y < 0.0f ? 1.0f : -1.0f;
  return {player.position.x, player.position.y + side * clear};
}

}  // namespace

const Point2 pickup_outline_8[8] = {
    {0.0f, -6.0f}, {6.0f, 0.0f}, {6.0f, 0.0f}, {0.0f, 6.0f},
    {0.0f, 6.0f}, {-6.0f, 0.0f}, {-6.0f, 0.0f}, {0.0f, -6.0f},
};
// Four triangles of three segments each: two opposed ones form the large star, and two more form a
// small star inside it.
const Point2 pickup_outline_24[24] = {
    {0.0f, -7.0f},  {6.06f, 3.5f},  {6.06f, 3.5f},  {-6.06f, 3.5f}, {-6.06f, 3.5f}, {0.0f, -7.0f},
    {0.0f, 7.0f},   {-6.06f, -3.5f}, {-6.06f, -3.5f}, {6.06f, -3.5f}, {6.06f, -3.5f}, {0.0f, 7.0f},
    {0.0f, -3.0f},  {2.6f, 1.5f},   {2.6f, 1.5f},   {-2.6f, 1.5f},  {-2.6f, 1.5f},  {0.0f, -3.0f},
    {0.0f, 3.0f},   {-2.6f, -1.5f}, {-2.6f, -1.5f}, {2.6f, -1.5f},  {2.6f, -1.5f},  {0.0f, 3.0f},
};
const Point2 pickup_outline_6[6] = {
    {0.0f, -6.0f}, {5.2f, 3.0f}, {5.2f, 3.0f}, {-5.2f, 3.0f}, {-5.2f, 3.0f}, {0.0f, -6.0f},
};

uint8_t pickup_cue_toggle = 0;
uint32_t pickup_cue_last_tick = 0;

// Null restores the kernel's clock, so the pointer can be called without a check.
void pickup_set_tick_source(uint32_t (*tick)()) {
  tick_source = tick != nullptr ? tick : &zev::kernel::GetTickCount;
}

Pickup::Pickup(const Point2& position_in, int32_t value_in)
    : GameObject(position_in, kTypePickup), value(value_in) {
  class_node.append_to(object_lists[kListPickups], this);
  flags |= kFlagPreDraw | kFlagFieldExempt | kFlagCustomDraw;
  angle = RandomFraction() * pickup_angle_range;
  if (game_state.game_mode == kGameModeZones) {
    lifetime = pickup_lifetime_mode5;
  } else if (game_state.game_mode == kGameModeEdges) {
    lifetime = pickup_reach_boost;
  } else {
    lifetime = pickup_lifetime;
  }
  base_colour = colour = TunableColour(pickup_colour);
  size.x = pickup_size_base + RandomFraction() * pickup_size_spread;
  radius = pickup_radius;
  size.y = pickup_size_base + RandomFraction() * pickup_size_spread;
  // Starting up to half a second old spreads the blinking and expiry of pickups made together:
  // with a lifetime of 4 and no player attracting them, they last between 3.5 and 4 seconds.
  age = RandomFraction() * pickup_blink_split;

  float scale = pickup_size_base;
  if (value == 1) {
    outline = pickup_outline_8, outline_count = 8, scale = pickup_outline_scale_1;
  } else if (value == 2) {
    outline = pickup_outline_8, outline_count = 8, scale = pickup_outline_scale_2;
  } else if (value == 5) {
    outline = pickup_outline_24, outline_count = 24, scale = 1.0f;
  } else if (value == 10) {
    outline = pickup_outline_24, outline_count = 24, scale = pickup_large_scale;
  } else {
    outline = pickup_outline_6, outline_count = 6;
  }
  // Scales the drawing only. The radius stays 6 for every value, so a value-10 pickup looks half
  // as large again but is touched at the same distance. A value-1 pickup ends with sizes from 0.8
  // to 1.
  size.x *= scale;
  size.y *= scale;
}

Pickup::~Pickup() { class_node.unlink(); }

void Pickup::update() {
  age += frame_time;
  // A target holds off expiry but the age keeps running. A pickup that loses its target after its
  // lifetime has passed expires at its next update, unless `pickups_update` finds it another
  // player first.
  if (age >= lifetime && target == nullptr) {
    object_defer_delete(this);
  } else if (age >= lifetime - 1.0f) {
    if (target == nullptr) {
      // Four blinks a second, with the second half of each blanked: age 3.2 gives phase 12.8 and f
      // = 0.8, so the pickup is hidden. `hidden` records the state, so the colour is written only
      // when it switches.
      const float phase = age * pickup_blink_rate;
      const float f = phase - std::floor(phase);
      if (hidden == 0 && f > pickup_blink_split) {
        colour = {0.0f, 0.0f, 0.0f, 0.0f};
        hidden = 1;
      } else if (hidden == 1 && f < pickup_blink_split) {
        colour = base_colour;
        hidden = 0;
      }
    } else {
      // A pickup caught by a player during a blanked half would otherwise stay invisible while it
      // flies in.
      colour = base_colour;
      hidden = 0;
    }
  }
  // The limit is 120 units per second, squared. The factor applies once per update: a free pickup
  // at 200 goes through 180, 162, 145.8 and 131.2 to 118.1, and then keeps its speed.
  if (velocity.x * velocity.x + velocity.y * velocity.y > pickup_speed_limit2) {
    velocity.x *= pickup_damping;
    velocity.y *= pickup_damping;
  }
  angle += frame_time * pickup_spin_rate;
  capture_zone_push_out(*this, 1.0f);
}

void Pickup::pre_draw() {
  // The glow has its own colour, so the blink must be tested here; the outline needs no test
  // because the blink zeroes `colour` itself.
  if (hidden != 0) return;
  const Vec4 g = TunableColour(pickup_glow_colour);
  draw_glow_sprite({position.x, position.y, 0.0f, 1.0f}, {g.x * g.w, g.y * g.w, g.z * g.w, 1.0f},
                   pickup_glow_size.value);
}

void Pickup::draw() {
  draw_segments_glow_b(position, angle, size, colour, outline, outline_count);
}

void Pickup::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

void Pickup::collect(PlayerBase& player) {
  if (capture_zone_contains(player.position, player.radius) == 0) {
    SideRecord& side = game_state.sides[player_record_index(player.side)];
    side.multiplier += value;
    flow_calls().add_collected(value);
    flow_calls().add_stage_collected(value);
    const Point2 label = LabelPosition(player);
    // The value is added before this test, so the label shows the new multiplier. With a milestone
    // of 10, going from 9 to 11 shows the milestone, 10, instead of the count and sets the next
    // one to 20.
    if (side.multiplier < side.next_milestone) {
      object_text_a(label, player.colour_selector, pickup_count_format,
                    number_to_text_grouped(side.multiplier), pickup_count_text_scale);
    } else {
      object_text_b2({label.x, label.y + pickup_reach_boost}, player.colour_selector,
                     pickup_milestone_format, strings_get(StringId::kMultiplier),
                     number_to_text_grouped(side.next_milestone), pickup_large_scale);
      // Milestones run 10, 20 up to 100, then 150, 200 up to 1000, then 1100 and on. The smallest
      // step equals the largest denomination, so a dropped pickup collected below one milestone
      // cannot also reach the next.
      if (side.next_milestone <= 99) {
        side.next_milestone += 10;
      } else if (side.next_milestone <= 999) {
        side.next_milestone += 50;
      } else {
        side.next_milestone += 100;
      }
    }
    const uint32_t t = tick_source();
    // Unsigned subtraction keeps the gap right when the clock wraps: from 0xFFFFFFF0 to 0x14 is 36
    // ms, so a cue plays. The time and the toggle change only when one does, so skipped cues
    // neither extend the wait nor break the alternation.
    if (t - pickup_cue_last_tick >= kPickupCueGapMs) {
      object_cue(pickup_cue_toggle == 0 ? kCuePickupCollectA : kCuePickupCollectB);
      pickup_cue_last_tick = t;
      pickup_cue_toggle = static_cast<uint8_t>(1 - pickup_cue_toggle);
    }
  }
  velocity = {0.0f, 0.0f};
  object_defer_delete(this);
}

}  // namespace title
