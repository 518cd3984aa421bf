/*
 * Runs the life of a circular zone: each update steps the radius, then the state, then pushes
 * neighbours out if the flag is on. States only move forward, from neutral through captured and
 * expiring to shrinking. The expiring step builds the successor before the old zone starts to
 * shrink, so both exist together for a while. Zones share one outline table, filled by the first
 * construction. The constructor joins the CaptureZone list, which the position search reads, and
 * the destructor leaves it.
 */
#include "objects/capture_zone.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/cell_walk.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/sides.h"
#include "objects/entity_shape.h"
#include "objects/flow_object_services.h"
#include "objects/object_calls.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace title {

Point2 capture_zone_outline[kCaptureZoneOutlinePoints];
uint8_t capture_zone_outline_built = 0;

namespace {

float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// Stores 64 separate segments as pairs of end points, so each inner point appears twice: entry 2i
// + 1 equals entry 2(i + 1). Segment 16 starts a quarter turn round, near (0, 1), and the last one
// ends at a full turn, closing the circle.
void BuildOutline() {
  for (int32_t i = 0; i < kCaptureZoneOutlinePoints / 2; ++i) {
    const float a0 =
        static_cast<float>(i) * capture_zone_outline_fraction * capture_zone_outline_turn;
    const float a1 =
        static_cast<float>(i + 1) * capture_zone_outline_fraction * capture_zone_outline_turn;
    capture_zone_outline[2 * i] = {Cos(a0), Sin(a0)};
    capture_zone_outline[2 * i + 1] = {Cos(a1), Sin(a1)};
  }
}

// Each component moves capture_zone_tint of the way toward the target, once per frame.
void BlendToward(Vec4& c, const Vec4& to) {
  // With a share of 0.1, a component at 1.0 heading for 0.1 goes to 0.91, then 0.819. The step is
  // per call and does not scale with the frame time.
  const float k = capture_zone_tint;
  c = {c.x + k * (to.x - c.x), c.y + k * (to.y - c.y), c.z + k * (to.z - c.z),
       c.w + k * (to.w - c.w)};
}

void StepRadius(CaptureZone& z) {
  const float full = tunable_read(capture_zone_radius);
  if (z.zone_state == kZoneShrinking) {
    if (z.radius > 1.0f) {
      // At a full radius of 80 this takes off 80 units a second, so a grown zone shrinks away in
      // about one second.
      z.radius -= frame_time * capture_zone_shrink_rate * full;
    } else {
      z.radius = 1.0f;
    }
  } else if (z.radius < full) {
    // The factor is 2, so the zone grows by two full radii a second and needs about half a second.
    // A last step that overshoots is cut back by the branch below on the next update.
    z.radius += full * frame_time * wall_bounce_factor;
  } else {
    // Also reached when the tunable is lowered while a zone stands: the radius follows at once.
    z.radius = full;
  }
  // The drawing transform scales by the size, so it has to follow the radius that the overlap
  // tests use.
  z.size = {z.radius, z.radius};
}

// The first live player of the player list touching the zone (strictly); null when none.
const PlayerBase* FirstToucher(const CaptureZone& z) {
  const ObjectList& players = object_lists[kListPlayers];
  // The walk ends at the node without an owner. When several players touch the zone at once, list
  // order decides, not distance.
  for (const ListNode* n = players.next; n->owner != nullptr; n = n->next) {
    const GameObject& p = *n->owner;
    if (p.dead()) continue;
    const float s = z.radius + p.radius;
    const float dx = p.position.x - z.position.x;
    const float dy = p.position.y - z.position.y;
    if (s * s > dx * dx + dy * dy) return as_player(n->owner);
  }
  return nullptr;
}

void StepState(CaptureZone& z) {
  const float k = capture_zone_tint;
  // The switch acts on the state found on entry, so a zone advances by at most one state per
  // update.
  switch (z.zone_state) {
    case kZoneNeutral:
      if (const PlayerBase* p = FirstToucher(z)) {
        z.zone_state = kZoneCaptured;
        // Counted once per zone, because the neutral state is left in the same step and never
        // returns.
        game_state.sides[player_record_index(p->side)].zones_captured += 1;
        object_cue(kCueZoneCaptured);
      }
      break;
    case kZoneCaptured:
      BlendToward(z.colour, Vec4{k, 1.0f, k, 1.0f});
      z.hold_timer -= frame_time;
      // A hold time of 10 gives about 9 seconds captured and 1 second expiring. A hold time of 1
      // or less leaves the captured state on its first step.
      if (z.hold_timer <= 1.0f) z.zone_state = kZoneExpiring;
      break;
    case kZoneExpiring:
      BlendToward(z.colour, Vec4{1.0f, k, k, 1.0f});
      z.hold_timer -= frame_time;
      if (z.hold_timer <= 0.0f) {
        Point2 next;
        // This zone is still in the list here, so the successor's position is also kept clear of
        // it.
        capture_zone_pick_position(next);
        capture_zone_construct(next);
        object_cue(kCueZoneSuccessor);
        z.zone_state = kZoneShrinking;
      }
      break;
    default:
      BlendToward(z.colour, Vec4{1.0f, k, k, 1.0f});
      // Deletion has to be deferred: update() goes on to use this zone for the push after the
      // state step returns.
      if (z.radius <= 1.0f) object_defer_delete(&z);
      break;
  }
}

struct Obstacle {
  Point2 centre;
  float radius;
};

}  // namespace

CaptureZone::CaptureZone(const Point2& position_in)
    : Entity(position_in, kTypeCaptureZone, capture_zone_shape_name) {
  class_node.append_to(object_lists[kListCaptureZones], this);
  radius = 1.0f;
  flags |= kFlagNoPlayerContact | kFlagNoParticleHash;
  size = {1.0f, 1.0f};
  // Read once here, so a changed hold time affects only zones built later, while the radius
  // tunable is read again on each update.
  hold_timer = tunable_read(capture_zone_hold_time);
  colour = {capture_zone_tint, capture_zone_tint, 1.0f, 1.0f};
  if (capture_zone_outline_built == 0) {
    BuildOutline();
    capture_zone_outline_built = 1;
  }
  outline_count = kCaptureZoneOutlinePoints;
  // The table is shared by the zones and not owned by this one; writing through it would reshape
  // them all.
  outline = capture_zone_outline;
  object_cue(kCueZoneBuilt);
}

CaptureZone::~CaptureZone() { class_node.unlink(); }

void CaptureZone::update() {
  StepRadius(*this);
  StepState(*this);
  if (capture_zone_pushes_entities.value != 0) capture_zone_push_entities(*this);
}

void capture_zone_push_entities(CaptureZone& zone) {
  const float x = zone.position.x;
  const float y = zone.position.y;
  // The margin widens the searched square for entities whose centre lies outside the zone while
  // their own radius reaches in; 64 is also the bound on contact radii.
  const float reach = zone.radius + capture_zone_push_margin;
  cell_walk(entity_cell_grid, x - reach, y - reach, x + reach, y + reach, [&](void* member) {
    auto& e = *static_cast<Entity*>(member);
    if ((e.flags & (kFlagDead | kFlagPlayer)) != 0) return false;
    const float dx = e.position.x - x;
    const float dy = e.position.y - y;
    const float d2 = dx * dx + dy * dy;
    const float s = zone.radius + e.radius;
    // Within 1 of the centre there is no direction to push along (the zone itself is there too).
    if (d2 < 1.0f || d2 > s * s) return false;
    // Scales the offset to the contact distance: with s = 100 and an offset of (30, 40), the
    // distance is 50, k is 2 and the entity lands at offset (60, 80), just touching.
    const float k = s / std::sqrt(d2);
    e.position = {x + dx * k, y + dy * k};
    return false;
  });
}

void CaptureZone::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

bool CaptureZone::build_transform(Mat4& out) {
  entity_scaled_turn_transform(out, *this);
  return true;
}

void CaptureZone::kill(const KillInfo& info) {
  (void)info;
  object_defer_delete(this);
}

void CaptureZone::draw() { entity_draw_shape_tinted(*this, colour, colour); }

GameObject* capture_zone_construct(const Point2& position) {
  return world_alloc<CaptureZone>(position);
}

void capture_zone_pick_position(Point2& out) {
  out = {0.0f, 0.0f};
  const float full = tunable_read(capture_zone_radius);
  Obstacle obstacles[kZoneObstacleLimit];
  int32_t count = 0;
  const ObjectList& players = object_lists[kListPlayers];
  // Players and zones share the 10 obstacle slots and players fill them first; whatever does not
  // fit is ignored by the search.
  for (const ListNode* n = players.next; n->owner != nullptr && count < kZoneObstacleLimit;
       n = n->next) {
    const GameObject& p = *n->owner;
    if (p.dead()) continue;
    // Avoids where the player will be in one second: from (100, 0) at velocity (200, 0) the
    // obstacle is centred on (300, 0), with radius 120 for a full radius of 80.
    obstacles[count++] = {{p.position.x + p.velocity.x * capture_zone_lead_time,
                           p.position.y + p.velocity.y * capture_zone_lead_time},
                          capture_zone_player_clearance * full};
  }
  const ObjectList& zones = object_lists[kListCaptureZones];
  for (const ListNode* n = zones.next; n->owner != nullptr && count < kZoneObstacleLimit;
       n = n->next) {
    obstacles[count++] = {n->owner->position, capture_zone_zone_clearance * full};
  }
  for (int32_t attempt = 0; attempt < kZonePickTries; ++attempt) {
    // y is drawn before x; swapping the draws would give other positions from the same random
    // sequence.
    const uint32_t u1 = rng_next_u32(game_rng);
    const float y = (arena_extent_y - full) * (static_cast<float>(u1) * random_signed_scale - 1.0f);
    const uint32_t u2 = rng_next_u32(game_rng);
    const float x = (arena_extent_x - full) * (static_cast<float>(u2) * random_signed_scale - 1.0f);
    out = {x, y};
    bool clear = true;
    for (int32_t i = 0; i < count && clear; ++i) {
      const float dx = x - obstacles[i].centre.x;
      const float dy = y - obstacles[i].centre.y;
      clear = !(obstacles[i].radius * obstacles[i].radius > dx * dx + dy * dy);
    }
    // If all 32 candidates are blocked, the last one stays in out, so the caller gets a position
    // even on a crowded field.
    if (clear) return;
  }
}

}  // namespace title
