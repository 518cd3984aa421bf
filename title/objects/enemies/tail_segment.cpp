/*
 * Moves, draws and destroys one link of a chain that trails a head. Neighbours are joined both
 * ways, `followed` toward the head and `follower` toward the tail end, and the destructor mends
 * both sides. `update` steers toward the link ahead while `target` is a TailLeader; otherwise it
 * runs down the release timer and ends in `kill`. `kill` passes the death to a live head before it
 * handles the segment itself, then defers the deletion, so the destructor runs later.
 */
#include "objects/enemies/tail_segment.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/enemies/tail_leader.h"
#include "objects/type_ids.h"
#include "objects/entity_shape.h"
#include "objects/pickup.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"
#include "world/debris.h"

namespace title {

TunableVec4 tail_segment_colour;

// A chevron pointing along its length.
const Point2 tail_segment_outline[kTailSegmentOutlinePoints] = {
    {-6.0f, -5.0f}, {6.0f, 0.0f}, {6.0f, 0.0f}, {-6.0f, 5.0f}, {-6.0f, 5.0f}, {-6.0f, -5.0f},
};

namespace {

// The head as a live TailLeader that still holds its tail, or null.
TailLeader* AttachedHead(GameObject* head) {
  // The cheap type id test comes first, so the cast runs just on objects marked as a TailLeader. A
  // leader whose `first_segment` is null counts as detached.
  if (head == nullptr || head->type_id != kTypeTailLeader) return nullptr;
  auto* leader = dynamic_cast<TailLeader*>(head);
  return leader != nullptr && leader->first_segment != nullptr ? leader : nullptr;
}

}  // namespace

// Tails are built from the end toward the head. With segments 0, 1 and 2 made in that order, 0
// follows 1, 1 follows 2, and 2 keeps a null `followed` and so steers by the head itself.
TailSegment::TailSegment(const Point2& position_in, GameObject* head, TailSegment* previous,
                         float width, float brightness_in, float release_delay, float angle_in,
                         float radius_factor, int32_t number_in)
    : Entity(position_in, kTypeTailSegment, kTailSegmentShapeName),
      release_timer(release_delay),
      brightness(brightness_in),
      follower(previous),
      number(number_in) {
  segment_node.append_to(object_lists[kListTailSegments], this);
  flags |= kFlagHarmful | kFlagAppearing | kFlagNotSwallowed | kFlagNoAppearEffect;
  if (previous != nullptr) previous->followed = this;
  angle = angle_in;
  target = head;
  const TunableVec4& c = tail_segment_colour;
  colour = {brightness * c.value[0], brightness * c.value[1], brightness * c.value[2],
            c.value[3]};
  outline_count = kTailSegmentOutlinePoints;
  outline = tail_segment_outline;
  size = {tail_segment_size, tail_segment_size * width};
  // A factor of 1 gives 9; a factor of 0.2 gives 1.8, which is raised to 3.
  const float r = tail_segment_radius_scale * radius_factor;
  // The minimum also stands in for a product that is not a number.
  radius = r > tail_segment_min_radius ? r : tail_segment_min_radius;
}

TailSegment::~TailSegment() {
  // The release comes before the unlinking, so the chain is still whole during that call. Clearing
  // the neighbours' pointers afterwards keeps them from reaching a destroyed segment.
  if (TailLeader* head = AttachedHead(target)) tail_leader_release(*head, false);
  if (followed != nullptr) followed->follower = nullptr;
  if (follower != nullptr) follower->followed = nullptr;
  segment_node.unlink();
}

void TailSegment::update() {
  const TunableVec4& base = tail_segment_colour;
  // Cubing makes the flash drop quickly and then linger: 1 gives full flash colour, 0.9 gives
  // 0.729 and 0.5 gives 0.125. Brightness scales red, green and blue but not alpha, which rises
  // toward 1.
  const float c = flash * flash * flash;
  colour = {brightness * (base.value[0] + c * (tail_flash_red - base.value[0])),
            brightness * (base.value[1] + c * (tail_flash_green - base.value[1])),
            brightness * (base.value[2] + c * (tail_flash_blue - base.value[2])),
            base.value[3] + c * (1.0f - base.value[3])};
  flash -= tail_flash_step;
  // Without the clamp a negative flash would push the colour past its base, away from the flash
  // colour.
  if (flash < 0.0f) flash = 0.0f;

  // The attached branch returns early, so the release timer stands still until the target is no
  // longer a TailLeader.
  if (target != nullptr && target->type_id == kTypeTailLeader) {
    const GameObject& ahead = followed != nullptr ? *followed : *target;
    const Point2 d{ahead.position.x - position.x, ahead.position.y - position.y};
    // The epsilon keeps the divisor above zero: two links at the same point give a length of about
    // 0.03.
    const float len = std::sqrt(d.x * d.x + d.y * d.y + tail_follow_epsilon);
    const Point2 u{d.x / len, d.y / len};
    if (len > 1.0f) {
      // The pull grows with distance between two cut-offs: at 8 units it is 1, from 16 units on it
      // stays at 2, and at 2 units or less it is 0, so close links do not crowd together.
      const float q = len * tail_follow_gain;
      double s = q;
      if (q >= tail_pull_high_limit) {
        s = tail_pull_high;
      } else if (q <= tail_pull_low_limit) {
        s = tail_pull_low;
      }
      const float pull = static_cast<float>(s);
      velocity.x += u.x * pull * tail_thrust;
      velocity.y += u.y * pull * tail_thrust;
      velocity = {velocity.x * tail_damping, velocity.y * tail_damping};
      // Closes a tenth of the gap to the speed of the link ahead: from 0 toward 10 this adds 1. It
      // follows the damping, so the matched share is not damped in this update.
      velocity.x += (ahead.velocity.x - velocity.x) * tail_flash_step;
      velocity.y += (ahead.velocity.y - velocity.y) * tail_flash_step;
      angle = static_cast<float>(std::atan2(static_cast<double>(u.y), static_cast<double>(u.x)));
    } else {
      // This close the direction is unreliable, so the facing is copied and the velocity is left
      // alone.
      angle = ahead.angle;
    }
    return;
  }
  release_timer -= frame_time;
  // Written as a negated test so that a timer that is not a number also ends the segment. Source
  // and killer are the segment itself, which `kill` uses to slow the debris.
  if (!(release_timer > 0.0f)) {
    kill(KillInfo{this, this, credited_release ? kCauseChain : kCauseSwept});
  }
  velocity = {velocity.x * tail_damping, velocity.y * tail_damping};
}

void TailSegment::wall_contact(const Point2& normal) {
  // Slides: the velocity keeps only its part along the wall.
  const Point2 t{normal.y, -normal.x};
  // Expects a unit normal. With normal (1, 0) and velocity (3, 4), the tangent is (0, -1), `along`
  // is -4 and the result is (0, 4).
  const float along = t.x * velocity.x + t.y * velocity.y;
  velocity = {t.x * along, t.y * along};
}

bool TailSegment::build_transform(Mat4& out) {
  Mat4 scale, turn;
  const float across = wall_reflect_factor * size.y;
  vec_transform_affine(scale, mat4_identity(), Vec4{1.0f, across, across, 1.0f});
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
  // The scale goes before the turn, so the narrowing follows the segment's own y axis whatever its
  // angle. The length along x stays unscaled.
  mat4_multiply(out, scale, turn);
  mat4_copy_with_translation(out, out, Vec4{position.x, position.y, 0.0f, 0.0f});
  return true;
}

void TailSegment::hit(const KillInfo& info) {
  if (info.cause == kCauseProjectile) {
    // Set, not added: repeated shots restart the fade and do not stack.
    flash = 1.0f;
    actor_play_cue_at(kCueTailSegmentFlash, position.x);
    return;
  }
  kill(info);
}

void TailSegment::kill(const KillInfo& info) {
  // Killing the head can lead back to its tail, so a segment already dead must stop here.
  if (dead()) return;
  if (target != nullptr && !target->dead()) {
    if (auto* head = dynamic_cast<Entity*>(target)) head->kill(info);
  }
  actor_services().emit_burst({position.x, position.y, 0.0f, 0.0f}, kTailBurstCount,
                              tail_burst_speed);
  // Read after the head's kill has returned, so a credited release made during that call already
  // counts.
  if (credited_release) pickups_spawn_for_kill(info, *this);
  if (const ShapeRef* record = shape_record()) {
    // A null source is replaced by this segment. The distance is then 0, the debris starts at its
    // own centre and the half speed below applies.
    const GameObject& source = info.source != nullptr ? *info.source : *this;
    const Point2 e{source.position.x - position.x, source.position.y - position.y};
    const float dist = std::sqrt(e.x * e.x + e.y * e.y);
    Point2 origin = source.position;
    if (dist > tail_debris_near) {
      const float rim = radius * tail_debris_offset;
      // Moves the origin to the rim on the killer's side: with radius 9 and a killer 30 units to
      // the right, the debris starts 9 units right of the centre.
      origin = {position.x + e.x / dist * rim, position.y + e.y / dist * rim};
    }
    Point2 jitter;
    rng_point_in_square(jitter, game_rng, 1.0f);
    origin.x += jitter.x;
    origin.y += jitter.y;
    const float speed = &source == this ? tail_debris_self_speed : 1.0f;
    Mat4 m;
    entity_shape_transform(m, *this);
    debris_spawn(m, record->shape.resolve_as<const Shape>(), origin, source.velocity, colour,
                 speed);
  }
  // Deferred because callers still use the object: `update` writes the velocity after its call to
  // `kill`.
  object_defer_delete(this);
}

void TailSegment::draw() {
  const ShapeRef* record = shape_record();
  if (record == nullptr) return;
  const auto* edges = record->shape.resolve_as<const Shape>();
  if (edges == nullptr) return;
  Mat4 m;
  entity_shape_transform(m, *this);
  // The appearing flag picks the ring effect; once it is clear the plain outline is drawn.
  if ((flags & kFlagAppearing) == 0) {
    draw_shape_edges(m, edges, colour, 0);
    return;
  }
  entity_draw_appear_rings(*this, edges, m, 1, colour);
}

}  // namespace title
