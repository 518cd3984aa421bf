/*
 * Runs pairs of spring-linked enemies that multiply by division. Members are constructed singly
 * and then linked; one that has no partner at its update deletes itself, so the link must be made
 * before either member first updates. Each update advances the divide timer, may divide the pair,
 * and then applies springs, damping, pulse and separation in that order. The live count, kept by
 * the constructor and destructor, decides whether a division may be tried. pre_draw works out the
 * colour that draw then uses.
 */
#include "objects/enemies/dividing_pair.h"

#include <cmath>

#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/entity_shape.h"
#include "objects/world_alloc.h"
#include "render/batch/glow_lines.h"
#include "foundation/frame_clock.h"
#include "world/effects.h"

namespace title {

int32_t dividing_pair_live_count = 0;
Point2 dividing_pair_outline[kDividingPairOutlinePoints];
uint8_t dividing_pair_outline_built = 0;

// The pulse swells the radius by at most pulse_amplitude.
static_assert(dividing_pair_radius * (1.0f + pulse_amplitude) <= entity_radius_bound);

namespace {

// The kill's suppress bits: both members leave debris in their own colour, only the first is
// awarded.
constexpr uint32_t kFirstKill = kKillOwnColourDebris;
constexpr uint32_t kSecondKill = kKillOwnColourDebris | kKillNoAward;

float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// Points 2i and 2i + 1 are the two ends of segment i, 30 degrees apart. The end of one segment and
// the start of the next come from the same expression, so they meet exactly.
void BuildOutline() {
  const float r = dividing_pair_radius;
  for (int32_t i = 0; i < kDividingPairOutlinePoints / 2; ++i) {
    const float a0 =
        static_cast<float>(i) * dividing_pair_outline_fraction * dividing_pair_outline_turn;
    const float a1 =
        static_cast<float>(i + 1) * dividing_pair_outline_fraction * dividing_pair_outline_turn;
    dividing_pair_outline[2 * i] = {r * Cos(a0), r * Sin(a0)};
    dividing_pair_outline[2 * i + 1] = {r * Cos(a1), r * Sin(a1)};
  }
}

// A divided member's fresh timer: a random fraction (dividing_pair_step) of the interval.
float FreshTimer() {
  // With the default 5 s interval the timer restarts between 0 and 2.5 s, so the next division
  // falls due 2.5 to 5 s later.
  const uint32_t w = rng_next_u32(game_rng);
  return static_cast<float>(w) * random_word_scale * dividing_pair_step *
         tunable_read(dividing_pair_divide_interval);
}

// wall_bounce_factor is passed here as the extent of the random offset, so changing the bounce
// also changes where new members appear.
Point2 NearPoint(const Point2& p) {
  Point2 d;
  rng_point_in_square(d, game_rng, wall_bounce_factor);
  return {p.x + d.x, p.y + d.y};
}

// velocity += (other's position - position) k, then += (other's velocity - velocity) k.
void SpringToward(GameObject& self, const GameObject& other, float k) {
  // The velocity match must come second, since it also takes back part of the pull just added.
  // From rest, with the other at rest 10 units away and k = 0.5, the pull adds 5 and the match
  // leaves 2.5.
  self.velocity.x += (other.position.x - self.position.x) * k;
  self.velocity.y += (other.position.y - self.position.y) * k;
  self.velocity.x += (other.velocity.x - self.velocity.x) * k;
  self.velocity.y += (other.velocity.y - self.velocity.y) * k;
}

float StepPhase(float phase) {
  const float sum = phase + dividing_pair_step;
  return static_cast<float>(std::fmod(static_cast<double>(sum), dividing_pair_colour_period));
}

}  // namespace

DividingPair::DividingPair(const Point2& position_in)
    : Entity(position_in, kTypeDividingPair, dividing_pair_shape_name) {
  class_node.append_to(object_lists[kListDividingPairs], this);
  flags |= kFlagHarmful | kFlagTargeted | kFlagPreDraw;
  dividing_pair_colour_ramp(colour, 0.0f);
  radius = dividing_pair_radius;
  // Only the first member constructed fills the shared table. The initializer row that zeroes the
  // table leaves this flag alone, so it must run before that first construction.
  if (dividing_pair_outline_built == 0) {
    BuildOutline();
    dividing_pair_outline_built = 1;
  }
  outline_count = kDividingPairOutlinePoints;
  outline = dividing_pair_outline;
  object_mark_counted(*this);
  dividing_pair_live_count += 1;
}

DividingPair::~DividingPair() {
  // Partner links are mutual, so clearing the one that points back here keeps the survivor from
  // following a destroyed object.
  if (partner != nullptr) partner->partner = nullptr;
  dividing_pair_live_count -= 1;
  class_node.unlink();
}

void DividingPair::update() {
  if (partner == nullptr) {
    object_defer_delete(this);
    return;
  }
  divide_timer += frame_time;
  if (divide_timer > tunable_read(dividing_pair_divide_interval)) {
    // A division adds two members but the test is made before it, so a count of 99 under a cap of
    // 100 may end at 101.
    const bool below_cap = dividing_pair_live_count < tunable_read(dividing_pair_population_cap);
    if (!below_cap || !dividing_pair_divide(*this, *partner)) {
      // Only the remainder over the retry period is kept: 5.01 s becomes 0.01 s, so at the default
      // interval nearly 5 s pass before the next try. A successful division has already set fresh
      // timers and skips this.
      divide_timer = static_cast<float>(
          std::fmod(static_cast<double>(divide_timer), dividing_pair_retry_period));
    }
  }
  // The partner is read again here: after a division this is the new member, no longer the old
  // one.
  SpringToward(*this, *partner, dividing_pair_step);
  if (target != nullptr) SpringToward(*this, *target, dividing_pair_target_pull);
  velocity.x *= dividing_pair_damping;
  velocity.y *= dividing_pair_damping;
  const float phase = divide_timer * pulse_rate;
  // The first member starts fully swollen (cos 0 = 1) and the other at its plain size (sin 0 = 0).
  // They stay a quarter period apart only while their timers agree; a division gives each its own.
  const float w = is_first != 0 ? Cos(phase) : Sin(phase);
  const float s = w * pulse_amplitude + 1.0f;
  size = {s, s};
  radius = s * dividing_pair_radius;
  entity_separate_same_type(*this, radius * wall_bounce_factor, dividing_pair_separation);
}

// Both allocations come before any link is written, so a failure has only the two timers to
// restore. The random words drawn up to then stay used. The position for d is drawn even when c
// could not be made, which keeps the number of draws the same on either failure.
bool dividing_pair_divide(DividingPair& a, DividingPair& b) {
  const float a_timer = a.divide_timer;
  const float b_timer = b.divide_timer;
  a.divide_timer = FreshTimer();
  b.divide_timer = FreshTimer();
  DividingPair* c = world_alloc<DividingPair>(NearPoint(a.position));
  const Point2 d_at = NearPoint(b.position);
  DividingPair* d = c != nullptr ? world_alloc<DividingPair>(d_at) : nullptr;
  if (d == nullptr) {
    // A lone new member would only delete itself; the old pair stays as it was.
    if (c != nullptr) c->destroy(true);
    a.divide_timer = a_timer;
    b.divide_timer = b_timer;
    return false;
  }
  // Both old members become first and the new ones keep their default of 0, so each resulting pair
  // has exactly one awarded member.
  a.is_first = 1;
  b.is_first = 1;
  c->target = &b;
  d->target = &a;
  a.partner = c;
  c->partner = &a;
  c->divide_timer = FreshTimer();
  b.partner = d;
  d->partner = &b;
  d->divide_timer = FreshTimer();
  // The new member takes over the old phase while the old member steps on by 0.5, so partners
  // differ in phase: from 0, c gets 0 and a gets 0.5. The copy must therefore come before the
  // step.
  c->colour_phase = a.colour_phase;
  d->colour_phase = b.colour_phase;
  a.colour_phase = StepPhase(a.colour_phase);
  b.colour_phase = StepPhase(b.colour_phase);
  for (DividingPair* m : {&a, &b, c, d}) dividing_pair_colour_ramp(m->colour, m->colour_phase);
  return true;
}

// Red and green trade places along the ramp: v = 0 gives (0.25, 1), 0.5 gives (0.625, 0.625), 1
// gives (1, 0.25). At v = 2 it is back at (0.25, 1), so the phase's wrap to 0 makes no jump.
Vec4& dividing_pair_colour_ramp(Vec4& out, float v) {
  if (v < 1.0f) {
    out = {dividing_pair_ramp_base + v * dividing_pair_ramp_slope_a,
           1.0f + v * dividing_pair_ramp_slope_b, 0.0f, 1.0f};
    return out;
  }
  const float d = v - 1.0f;
  out = {1.0f + d * dividing_pair_ramp_slope_b,
         dividing_pair_ramp_base + d * dividing_pair_ramp_slope_a, 0.0f, 1.0f};
  return out;
}

void DividingPair::kill(const KillInfo& info) {
  enemy_kill(this, info, is_first != 0 ? kFirstKill : kSecondKill);
  // The dead test is what ends the mutual calls: enemy_kill must leave this member dead before the
  // partner's kill looks back at it.
  if (partner != nullptr && !partner->dead()) partner->kill(info);
}

void DividingPair::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

void DividingPair::pre_draw() {
  Vec4 c{};
  effect_colour_cycle(c, Vec4{position.x, position.y, 0.0f, 1.0f},
                      colour_phase * dividing_pair_colour_scale);
  const float k = dividing_pair_glow_brightness;
  colour = {c.x * k, c.y * k, c.z * k, c.w * k};
  draw_glow_sprite(Vec4{position.x, position.y, 0.0f, 1.0f}, colour, dividing_pair_glow_size);
}

void DividingPair::draw() {
  entity_draw_shape_tinted(*this, colour, Vec4{colour.x, colour.y, colour.z, 1.0f});
}

bool DividingPair::build_transform(Mat4& out) {
  entity_scaled_turn_transform(out, *this);
  return true;
}

GameObject* dividing_pair_construct(const Point2& position) {
  return world_alloc<DividingPair>(position);
}

void dividing_pair_link(GameObject* first, GameObject* second) {
  // Both members should be unpaired and newly made: a former partner's link is not cleared here,
  // and the second member's is_first is left as it stands.
  if (first == nullptr || second == nullptr || first == second) return;
  if (first->type_id != kTypeDividingPair || second->type_id != kTypeDividingPair) return;
  auto* a = static_cast<DividingPair*>(first);
  auto* b = static_cast<DividingPair*>(second);
  a->partner = b;
  a->is_first = 1;
  b->partner = a;
}

}  // namespace title
