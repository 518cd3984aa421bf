/*
 * Makes an enemy that dashes at its target in bursts, where the time left until the next dash also
 * sets how fast it turns. Construction and destruction keep it in the Darter list, which kill
 * walks so that one death takes nearby Darters with it. Drawing lays the same shape down twice,
 * under two different transforms.
 */
#include "objects/enemies/darter.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/type_ids.h"
#include "objects/entity_shape.h"
#include "objects/kill_award.h"
#include "objects/object_calls.h"
#include "objects/pickup.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"

namespace title {

int32_t darter_live_count = 0;

static_assert(darter_size * wall_bounce_factor <= entity_radius_bound);

const Point2 darter_outline[kDarterOutlinePoints] = {
    {1.8f, 0.0f}, {-1.2f, 1.3f}, {-1.2f, 1.3f}, {-1.2f, -1.3f}, {-1.2f, -1.3f}, {1.8f, 0.0f},
};

Darter::Darter(const Point2& position_in) : Entity(position_in, kTypeDarter, darter_shape_name) {
  class_node.append_to(object_lists[kListDarters], this);
  flags |= kFlagHarmful | kFlagAppearing | kFlagCustomDraw;
  colour = {0.0f, 0.0f, 1.0f, 1.0f};
  size = {darter_size, darter_size};
  radius = darter_size * wall_bounce_factor;
  const uint32_t word = rng_next_u32(game_rng);
  spin = static_cast<float>(word) * random_word_scale > darter_spin_chance ? 1.0f
                                                                            : darter_spin_alternate;
  outline_count = kDarterOutlinePoints;
  outline = darter_outline;
  darter_live_count += 1;
  object_mark_counted(*this);
}

Darter::~Darter() {
  darter_live_count -= 1;
  class_node.unlink();
}

GameObject* darter_construct(const Point2& position) { return world_alloc<Darter>(position); }

void Darter::update() {
  if (const PlayerBase* target = player_pick_target(*this)) {
    dash_countdown -= frame_time;
    if (dash_countdown <= 0.0f) {
      const float dx = target->position.x - position.x;
      const float dy = target->position.y - position.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      // A target on top of the Darter gives no direction; the dash is the jitter alone.
      const float k = d > darter_dash_min_distance ? darter_dash_speed / d : 0.0f;
      Point2 jitter{0.0f, 0.0f};
      rng_point_in_square(jitter, game_rng, darter_dash_jitter);
      // Assigned, not added, so earlier motion is dropped. A target at offset (30, 40) gives 0.6
      // and 0.8 of the dash speed, plus the jitter.
      velocity = {jitter.x + dx * k, jitter.y + dy * k};
      spin = -spin;
      const uint32_t word = rng_next_u32(game_rng);
      // The added 1 makes one interval the shortest wait; a scaled word of 0.5 gives one and a
      // half.
      dash_countdown = (static_cast<float>(word) * random_word_scale + 1.0f) * darter_dash_interval;
    }
  }
  // The step is spin times the countdown, so turning is fastest just after a dash, in the reversed
  // direction, and slows as the next one nears. With no target the countdown stands still and the
  // turn keeps its rate.
  angle = std::fma(spin, dash_countdown, angle);
}

void Darter::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

// Applies one kill to the live Darters within the chain radius of this one, itself included at
// distance 0. It does not call kill on the others, so the chain does not spread from them, and the
// cue plays once for all.
void Darter::kill(const KillInfo& info) {
  const Point2 origin = position;
  ObjectList& list = object_lists[kListDarters];
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    GameObject& d = *n->owner;
    if (d.dead()) continue;
    const float dx = d.position.x - origin.x;
    const float dy = d.position.y - origin.y;
    if (dx * dx + dy * dy > darter_chain_radius_sq) continue;
    player_award_kill(&info, &d);
    pickups_spawn_for_kill(info, d);
    // The walk still reads this node's next afterwards and the destructor unlinks the node, so the
    // deletion has to be deferred.
    object_defer_delete(&d);
  }
  object_cue(kCueEnemyKill);
}

void Darter::draw() {
  const ShapeRef* record = shape_record();
  if (record == nullptr) return;
  const auto* edges = record->shape.resolve_as<const Shape>();
  Mat4 body;
  entity_shape_transform(body, *this);
  Mat4 turn;
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
  Mat4 blades;
  // Built from the turn and the position alone, so size does not scale the blades.
  mat4_copy_with_translation(blades, turn, Vec4{position.x, position.y, 0.0f, 0.0f});
  const Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
  if ((flags & kFlagAppearing) == 0) {
    draw_shape_edges(body, edges, white, 0);
    draw_shape_edges(blades, edges, white, 1);
    return;
  }
  // Each ring draws the body with the shape transform and the blades with the turn.
  entity_draw_appear_rings(*this, edges, body, 1, white);
  entity_draw_appear_rings(*this, edges, blades, 1, white, 1);
}

}  // namespace title
