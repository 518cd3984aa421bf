/*
 * Moves, draws and kills one post of a linked pair, and places and links new pairs. Each update
 * adds tether, turn and drift to the velocity, damps it, then mixes the flash into the colour. The
 * leader decides the tether, the turn's direction and the random walk; the other post reads
 * spin_sign and drift through its partner pointer. A pair must be linked before either post
 * updates, because a post without a partner kills itself there.
 */
#include "objects/enemies/gate_post.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/entity_shape.h"
#include "objects/object_calls.h"
#include "objects/shape_effects.h"
#include "objects/world_alloc.h"
#include "render/batch/shape_draw.h"

namespace title {

static_assert(gate_post_radius <= entity_radius_bound);

// Read two points at a time: the first four pairs go round the diamond, the last four are strokes
// through the centre. The diamond's tips lie 10 out, equal to gate_post_radius.
const Point2 gate_post_outline[kGatePostOutlinePoints] = {
    {0.0f, 10.0f},  {10.0f, 0.0f},  {10.0f, 0.0f},  {0.0f, -10.0f},
    {0.0f, -10.0f}, {-10.0f, 0.0f}, {-10.0f, 0.0f}, {0.0f, 10.0f},
    {-5.0f, 0.0f},  {5.0f, 0.0f},   {0.0f, -5.0f},  {0.0f, 5.0f},
    {-5.0f, -5.0f}, {5.0f, 5.0f},   {-5.0f, 5.0f},  {5.0f, -5.0f},
};

GatePost::GatePost(const Point2& position_in)
    : Entity(position_in, kTypeGatePost, kGatePostShapeName), previous_position(position_in) {
  gate_node.append_to(object_lists[kListGatePosts], this);
  radius = gate_post_radius;
  flags |= kFlagCustomDraw | kFlagAppearing | kFlagHarmful;
  // Without its shape a post would draw nothing at all; the fallback outline stands in, as for
  // every other entity whose shape does not resolve.
  if (shape_record() == nullptr) flags &= ~static_cast<uint32_t>(kFlagCustomDraw);
  size = {gate_post_size, gate_post_size};
  angle = 0.0f;
  const float* c = gate_post_colour.value;
  colour = {c[0], c[1], c[2], c[3]};
  const uint32_t w = rng_next_u32(game_rng);
  if (static_cast<float>(w) * random_word_scale > gate_half_factor) spin_sign = -1.0f;
  outline_count = kGatePostOutlinePoints;
  outline = gate_post_outline;
  object_mark_counted(*this);
}

// Unpairing clears the surviving post's pointer to this one before the memory goes; the survivor
// then finds null and kills itself in its next update.
GatePost::~GatePost() {
  unpair();
  gate_node.unlink();
}

void GatePost::unpair() {
  if (partner == nullptr) return;
  partner->partner = nullptr;
  partner = nullptr;
}

void GatePost::update() {
  previous_position = position;
  beam_flash -= gate_flash_decay;
  if (beam_flash < 0.0f) beam_flash = 0.0f;
  post_flash -= gate_flash_decay;
  if (post_flash < 0.0f) post_flash = 0.0f;

  if (GatePost* p = partner) {
    const float dx = p->position.x - position.x;
    const float dy = p->position.y - position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > gate_min_pair_distance) {
      const float ux = dx * (1.0f / dist);
      const float uy = dy * (1.0f / dist);
      // The leader applies the tether to both posts at once, so it is not counted twice. With a
      // length of 110 and posts 150 apart, e is 40 and each gains 40 toward the other; at 80 apart
      // e is -30 and they are pushed apart.
      if (is_leader != 0) {
        const float l = tunable_read(gate_post_tether_length);
        float e = dist - l;
        if (e < -l) e = -l;
        if (e > l) e = l;
        velocity.x += ux * e;
        velocity.y += uy * e;
        p->velocity.x -= ux * e;
        p->velocity.y -= uy * e;
      }
      // Both posts use the leader's sign. The direction u is reversed when seen from the partner,
      // so the same formula gives them opposite sideways pushes, which turn the pair.
      const float s = is_leader != 0 ? spin_sign : p->spin_sign;
      const float w = s * tunable_read(gate_post_spin_speed);
      velocity.x += w * uy;
      velocity.y -= w * ux;
    }
    if (is_leader != 0) {
      Point2 kick;
      rng_point_in_square(kick, game_rng, tunable_read(gate_post_wander_step));
      // Decay after each kick bounds the walk: with a step of 1.5 and a decay of 0.97, drift stays
      // within 1.5 x 0.97 / 0.03 = 48.5 per axis.
      drift.x += kick.x;
      drift.y += kick.y;
      drift.x *= tunable_read(gate_post_wander_decay);
      drift.y *= tunable_read(gate_post_wander_decay);
      velocity.x += drift.x;
      velocity.y += drift.y;
    } else {
      velocity.x += p->drift.x;
      velocity.y += p->drift.y;
    }
  } else {
    kill(KillInfo{this, this, kCauseSwept});
  }

  // Damping follows the pushes, so a constant push of 1.5 per update with a damping of 0.9 settles
  // at 1.5 x 0.9 / 0.1 = 13.5.
  velocity.x *= tunable_read(gate_post_damping);
  velocity.y *= tunable_read(gate_post_damping);
  // Cubing makes the tint drop off quickly: a post_flash of 0.5 gives k = 0.125, an eighth of the
  // way to the flash colour.
  const float k = post_flash * post_flash * post_flash;
  const float* base = gate_post_colour.value;
  const float target[4] = {gate_flash_red, gate_flash_green, gate_flash_blue, 1.0f};
  colour = {base[0] + (target[0] - base[0]) * k, base[1] + (target[1] - base[1]) * k,
            base[2] + (target[2] - base[2]) * k, base[3] + (target[3] - base[3]) * k};
  entity_separate_same_type(*this, radius, 1.0f);
}

void GatePost::wall_contact(const Point2& n) {
  const float k = (velocity.x * n.x + velocity.y * n.y) * wall_bounce_factor;
  velocity.x -= n.x * k;
  velocity.y -= n.y * k;
  // The leader's drift is added to the velocity again in each update, so turning the velocity
  // alone would let the old drift push the post back into the wall.
  const float kd = (drift.x * n.x + drift.y * n.y) * wall_bounce_factor;
  drift.x -= n.x * kd;
  drift.y -= n.y * kd;
}

void GatePost::hit(const KillInfo& info) {
  if (info.cause == kCauseProjectile) {
    post_flash = 1.0f;
    return;
  }
  kill(info);
}

void GatePost::kill(const KillInfo& info) {
  // The partner's kill() calls back into this one, so this check is what ends the exchange.
  if (dead()) return;
  // This branch returns without passing the kill on, so a caller reporting a crossing has to kill
  // each post itself.
  if (info.cause == kCauseGateCrossing) {
    call_slot0_if_set(shape_record(), Vec4{position.x, position.y, 0.0f, 0.0f});
    enemy_kill(this, info, kKillNoEffects | kKillNoCue);
    return;
  }
  enemy_kill(this, info, kKillNoEffects);
  entity_kill_debris(*this, info, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, kill_debris_min_distance,
                     kill_debris_rim_factor);
  if (partner != nullptr) partner->kill(info);
}

bool GatePost::build_transform(Mat4& out) {
  if (partner == nullptr) {
    entity_flat_transform(out, *this);
    return true;
  }
  const ShapeRef* record = shape_record();
  if (record == nullptr) return false;
  const Vec4 forward{partner->position.x - position.x, partner->position.y - position.y, 0.0f,
                     1.0f};
  const Vec4 up{record->up.x, record->up.y, record->up.z, 0.0f};
  return entity_oriented_transform(out, position, angle, forward, up);
}

void GatePost::draw() {
  const ShapeRef* record = shape_record();
  if (record == nullptr) return;
  const auto* edges = record->shape.resolve_as<const Shape>();
  Mat4 t;
  entity_shape_transform(t, *this);
  if ((flags & kFlagAppearing) != 0) {
    entity_draw_appear_rings(*this, edges, t, 1);
    return;
  }
  const float g = 1.0f + post_flash * gate_flash_gain;
  draw_shape_edges(t, edges, Vec4{g, g, g, 1.0f}, 0);
}

void gate_post_pair_place(const Point2& p, Point2& first, Point2& second) {
  Point2 a;
  rng_point_in_square(a, game_rng, gate_pair_spread);
  a = {p.x + a.x, p.y + a.y};
  Point2 b;
  rng_point_in_square(b, game_rng, gate_pair_spread);
  b = {p.x + b.x, p.y + b.y};
  const Point2 mid{(a.x + b.x) * gate_half_factor, (a.y + b.y) * gate_half_factor};
  const float vx = a.x - mid.x;
  const float vy = a.y - mid.y;
  const float h = std::sqrt(vx * vx + vy * vy);
  Point2 u{1.0f, 0.0f};
  // The seeds only choose a direction. When they nearly coincide, dividing by h would blow up, so
  // the fixed axis stays. A tether length of 110 puts each post 55 from the midpoint.
  if (!(h < gate_pair_min_spread)) u = {vx * (1.0f / h), vy * (1.0f / h)};
  const float half = gate_half_factor * tunable_read(gate_post_tether_length);
  first = {mid.x - u.x * half, mid.y - u.y * half};
  second = {mid.x + u.x * half, mid.y + u.y * half};
}

// Expects posts that have no partner yet: an older link is overwritten without clearing its other
// end.
void gate_post_pair_link(GatePost* first, GatePost* second) {
  if (first != nullptr) {
    first->partner = second;
    first->is_leader = 1;
  }
  if (second != nullptr) second->partner = first;
}

GatePost* gate_post_pair_create(const Point2& p) {
  Point2 a;
  Point2 b;
  gate_post_pair_place(p, a, b);
  GatePost* first = world_alloc<GatePost>(a);
  if (first == nullptr) return nullptr;
  GatePost* second = world_alloc<GatePost>(b);
  if (second == nullptr) {
    // Both or neither: a lone post would only kill itself next update.
    first->destroy(true);
    return nullptr;
  }
  gate_post_pair_link(first, second);
  object_cue(kCueSpawnGatePair);
  return first;
}

}  // namespace title
