/*
 * Runs an enemy whose mass drives its size, spin, pulse and end. Hits take mass away and lead to
 * hurt or kill; when an update finds the mass above the limit it marks the object overloaded, and
 * the following update deletes it. Per-update flags and the grid pulse are left for
 * attractor_sample_read to copy out, and limit_ticks links the warning cue in update to the flash
 * in pre_draw. The colour set in pre_draw is what draw and the kill debris use afterwards.
 */
#include "objects/enemies/attractor.h"

#include <cmath>
#include <numbers>

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/player/blast.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/game_state.h"
#include "objects/enemies/attractor_field.h"
#include "objects/enemy_kill.h"
#include "objects/entity_shape.h"
#include "objects/kill_award.h"
#include "objects/object_calls.h"
#include "objects/pickup.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"
#include "world/effects.h"

namespace title {

Point2 attractor_outline[kAttractorOutlinePoints];
uint8_t attractor_outline_built = 0;
float attractor_circle_span = 2.0f * std::numbers::pi_v<float>;

// The blasts and the swept shot test widen their searches by the entity bound: the largest
// Attractor (one unit past the highest limit, at the pulse's peak) must stay inside it.
static_assert(static_cast<float>(kAttractorMassMax + 1) + attractor_size_base +
                  attractor_pulse_factor * attractor_pulse_amplitude <=
              entity_radius_bound);

namespace {

float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// Builds a circle of radius 1, which the transform scales by the size pair. Segment i runs from i
// x 15 to (i + 1) x 15 degrees, and both its ends are stored, so neighbours repeat a point.
void BuildOutline() {
  for (int32_t i = 0; i < kAttractorOutlinePoints / 2; ++i) {
    const float a0 = static_cast<float>(i) * attractor_circle_span * attractor_outline_step;
    const float a1 = static_cast<float>(i + 1) * attractor_circle_span * attractor_outline_step;
    attractor_outline[2 * i] = {Cos(a0), Sin(a0)};
    attractor_outline[2 * i + 1] = {Cos(a1), Sin(a1)};
  }
}

Vec4 CycleColour(const Attractor& a) {
  Vec4 c{};
  effect_colour_cycle(c, Vec4{a.position.x, a.position.y, 0.0f, 1.0f},
                      a.angle + attractor_angle_scale);
  return c;
}

// Size and radius are kept equal: the outline is a unit circle, so its drawn edge then falls on
// the radius used for separation and the glow.
void SetSize(Attractor& a, float s) {
  a.size = {s, s};
  a.radius = s;
}

// The overload's three rings of WobbleChasers, ring by ring; a failed allocation skips one.
void LaunchRings(const Attractor& a) {
  constexpr float kSteps[3] = {attractor_ring7_step, attractor_ring5_step, attractor_ring3_step};
  constexpr float kSpeeds[3] = {attractor_ring7_speed, attractor_ring5_speed,
                                attractor_ring3_speed};
  // Each ring spreads its members evenly over a full turn from angle 0: the ring of 7 steps by 1/7
  // turn, about 0.9 radians, at speed 1.0. The slower rings of 5 and 3 stay inside it at launch
  // speed.
  for (int32_t ring = 0; ring < 3; ++ring) {
    for (int32_t i = 0; i < kAttractorRingCounts[ring]; ++i) {
      const float angle = static_cast<float>(i) * attractor_circle_span * kSteps[ring];
      world_alloc<WobbleChaser>(a.position, angle, kSpeeds[ring]);
    }
  }
}

}  // namespace

Attractor::Attractor(const Point2& position_in)
    : Entity(position_in, kTypeAttractor, attractor_shape_name) {
  attractor_node.append_to(object_lists[kListAttractors], this);
  flags |= kFlagHarmful | kFlagAppearing | kFlagHeavyPull | kFlagNeverSwallowed | kFlagPreDraw;
  mass = tunable_read(attractor_start_mass);
  const uint32_t r = rng_next_u32(game_rng);
  angle = (static_cast<float>(r) * random_signed_scale - 1.0f) * attractor_angle_scale;
  // CycleColour reads the angle, so this has to come after the angle is drawn.
  colour = CycleColour(*this);
  const uint32_t r2 = rng_next_u32(game_rng);
  phase = static_cast<float>(r2) * random_word_scale * attractor_circle_span;
  // The starting size leaves the pulse out: a mass of 20 gives 30.
  SetSize(*this, static_cast<float>(mass) + attractor_size_base);
  if (attractor_outline_built == 0) {
    BuildOutline();
    attractor_outline_built = 1;
  }
  outline_count = kAttractorOutlinePoints;
  outline = attractor_outline;
  object_mark_counted(*this);
}

// The node is embedded in the object, so it must leave the list before its memory goes.
Attractor::~Attractor() { attractor_node.unlink(); }

void attractor_make_attract(Attractor& a) {
  a.active = 1;
  a.attract_mode = 1;
  a.outline_count = 0;
  a.outline = nullptr;
}

void Attractor::update() {
  // Both marks last from one update to the next, and clearing them has to come first: the overload
  // branch below sets flashed again for readers that run after this update.
  repelled = 0;
  flashed = 0;
  // Marked by the previous update, so the overloaded state stays visible for one update before
  // deletion. This path bypasses kill, hence no award, pickups or Blast.
  if (overloaded != 0) {
    object_defer_delete(this);
    return;
  }
  if (active != 0) {
    attractor_pull(*this);
    angle += static_cast<float>(mass) * attractor_spin_per_mass + attractor_spin_base;
  }
  phase += static_cast<float>(mass) * attractor_phase_per_mass + attractor_phase_base;
  const float c = Cos(phase);
  grid_pulse = Cos(phase * attractor_pulse_factor) * attractor_grid_pulse_amplitude;

  const int32_t limit = tunable_read(attractor_mass_limit);
  // Any update away from the limit restarts the count, so coming back sounds the cue at once;
  // staying there repeats it at counts 0, 30, 60. On the attract screen the count stays 0, which
  // also keeps the flash in pre_draw at zero.
  if (mass != limit) limit_ticks = 0;
  if (mass == limit && attract_mode == 0) {
    if (limit_ticks % kAttractorLimitCuePeriod == 0) object_cue(kCueAttractorAtLimit);
    limit_ticks += 1;
  }
  if (mass > limit) {
    flags |= kFlagNoPlayerContact;
    overloaded = 1;
    flashed = 1;
    object_cue(kCueAttractorOverload);
    if (attract_mode == 0) LaunchRings(*this);
  } else if (attract_mode == 0 && active != 0) {
    object_level_report(this, mass);
  }

  if (const GameObject* target = player_pick_target(*this)) {
    const float dx = target->position.x - position.x;
    const float dy = target->position.y - position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // The range test also keeps a zero distance from reaching the reciprocal.
    if (dist > attractor_chase_range) {
      const float inv = 1.0f / dist;
      velocity.x += dx * inv * attractor_chase_accel;
      velocity.y += dy * inv * attractor_chase_accel;
    }
  }
  // Acceleration is added before damping, so a steady chase settles where v = (v + 1) x 0.96, at
  // 24 units per second.
  velocity.x *= attractor_damping;
  velocity.y *= attractor_damping;

  float s = static_cast<float>(mass) + attractor_size_base;
  // An active object of mass 20 swings between 28 and 32; a passive one stays at 30.
  if (active != 0) s += c * attractor_pulse_factor * attractor_pulse_amplitude;
  SetSize(*this, s);
  // Comes after the chase and damping so that it cancels the velocity they produced.
  if (game_state.game_mode == kGameModePairSpinners && attract_mode == 0) {
    velocity.x *= 0.0f;
    velocity.y *= 0.0f;
  }
  // Separation uses the radius just set, so it belongs after SetSize.
  entity_separate_same_type(*this, radius, 1.0f);
}

void Attractor::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

void Attractor::hit(const KillInfo& info) {
  // The push runs before the loss of mass, so it sees the mass from before this hit.
  attractor_repel(*this);
  active = 1;
  mass -= 1;
  // With mass 2 a hit leaves 1 and hurts, and the next leaves 0 and kills. The test takes in
  // negative values because the start mass may be 0, which the first hit turns into -1.
  if (mass <= 0) {
    kill(info);
  } else {
    hurt(info);
  }
}

void Attractor::hurt(const KillInfo& info) {
  (void)info;
  object_cue(kCueAttractorHurt);
  object_burst(Vec4{position.x, position.y, 0.0f, 0.0f}, kAttractorHurtBurstCount,
               attractor_hurt_burst_speed);
}

void Attractor::kill(const KillInfo& info) {
  // Guards against a second kill, which would award and drop pickups again.
  if (dead()) return;
  player_award_kill(&info, this);
  pickups_spawn_for_kill(info, *this);
  const Vec4 debris{colour.x * attractor_colour_scale, colour.y * attractor_colour_scale,
                    colour.z * attractor_colour_scale, colour.w * attractor_colour_scale};
  entity_kill_debris(*this, info, debris, attractor_kill_near_distance, attractor_rim_factor);
  object_defer_delete(this);
  if (attract_mode == 0) object_cue(kCueAttractorKill);
  // A kill that arrives with mass left over leaves no Blast, whatever its cause. The growth is 0.1
  // x 150 = 15 units an update; dividing by frame_time turns that into a rate, 900 a second at
  // 1/60 s.
  if (mass <= 0 && (info.cause == kCauseProjectile || info.cause == kCauseChain)) {
    // Grows by growth x radius each update whatever the frame time. The Blast's first step runs
    // in its constructor; inside another Blast's sweep it is queued on the sweep stack and runs
    // to its end before that sweep resumes, so it must stay the kill's last act.
    blast_spawn_last(position, info.attacker, kBlastAttractor, attractor_blast_radius,
                     attractor_blast_growth * attractor_blast_radius / frame_time);
  }
}

bool Attractor::build_transform(Mat4& out) {
  entity_scaled_turn_transform(out, *this);
  return true;
}

void Attractor::pre_draw() {
  // Recomputed from scratch on each call, so the flash added below does not pile up.
  colour = CycleColour(*this);
  if (mass == tunable_read(attractor_mass_limit)) {
    // The absolute sine peaks about every 15.7 counts: at count 8 the angle is 1.6 radians and
    // nearly the full 0.5 is added to each component.
    const float flash =
        std::fabs(Sin(static_cast<float>(limit_ticks) * attractor_ring5_step)) *
        attractor_flash_amount;
    colour.x += flash;
    colour.y += flash;
    colour.z += flash;
    colour.w += flash;
  }
  const float scale = active != 0 ? tunable_read(attractor_glow_scale_active)
                                   : tunable_read(attractor_glow_scale_passive);
  draw_glow_sprite(Vec4{position.x, position.y, 0.0f, 1.0f}, colour, radius * scale);
}

void Attractor::draw() {
  const Vec4 e{colour.x * attractor_colour_scale, colour.y * attractor_colour_scale,
               colour.z * attractor_colour_scale, colour.w * attractor_colour_scale};
  entity_draw_shape_tinted(*this, e, e);
}

// The world's reader: the grid force scales with the pulse, hits and swallows flash the sources.
void attractor_sample_read(const GameObject& attractor, AttractorSample& out) {
  // The cast is unchecked: the caller must pass an Attractor.
  const auto& a = static_cast<const Attractor&>(attractor);
  out = {a.position.x, a.position.y, a.grid_pulse, a.active, a.attract_mode, a.repelled,
         a.flashed};
}

}  // namespace title
