/*
 * Rolls a square around the arena in timed steps. When the step timer passes its interval,
 * `StartStep` picks a direction and moves a tilt target by half a turn, and `tumbler_approach`
 * then eases the tilts toward their targets over the following frames. The same timer drives a
 * speed pulse that `update` takes out of the velocity before damping and puts back after
 * separation. The tilts also feed the collision radius and the drawn height.
 */
#include "objects/enemies/tumbler.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/object_calls.h"
#include "objects/player_queries.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"

namespace title {

static_assert(tumbler_radius <= entity_radius_bound);

const Point2 tumbler_outline[kTumblerOutlinePoints] = {
    {-12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, -12.0f}, {12.0f, 12.0f},
    {12.0f, 12.0f},   {-12.0f, 12.0f}, {-12.0f, 12.0f}, {-12.0f, -12.0f},
    {-6.0f, -6.0f},   {6.0f, -6.0f},   {6.0f, -6.0f},   {6.0f, 6.0f},
    {6.0f, 6.0f},     {-6.0f, 6.0f},   {-6.0f, 6.0f},   {-6.0f, -6.0f},
};

namespace {

float SinF(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// The direction table: roll vector, the index it blocks, and its tilt change.
struct Direction {
  float dx, dy;
  int32_t blocks;
};
// Opposite directions sit in pairs, 0 with 1 and 2 with 3. The order must match the indices chosen
// in `DrawDirection` and the cases in `StartStep`.
constexpr Direction kDirections[4] = {
    {tumbler_back, 0.0f, 1},  // -x
    {1.0f, 0.0f, 0},          // +x
    {0.0f, tumbler_back, 3},  // -y
    {0.0f, 1.0f, 2},          // +y
};

// Draws 0 to 5: the first four are directions, while 4 and 5 aim at the nearest player. A blocked
// result is drawn again, and the loop can end because three of the four plain directions stay
// open. With no living player a second random word picks the direction.
int32_t DrawDirection(const Tumbler& t) {
  for (;;) {
    int32_t m;
    const uint32_t r = rng_next_u32(game_rng) % 6u;
    if (r < 4u) {
      m = static_cast<int32_t>(r);
    } else if (const PlayerBase* p = player_nearest_alive(t)) {
      const float dx = p->position.x - t.position.x;
      const float dy = p->position.y - t.position.y;
      // The longer axis wins and a tie goes to y. A player at offset (-50, 20) gives index 0,
      // which is -x.
      if (std::fabs(dx) > std::fabs(dy)) {
        m = dx < 0.0f ? 0 : 1;
      } else {
        m = dy < 0.0f ? 2 : 3;
      }
    } else {
      m = static_cast<int32_t>(rng_next_u32(game_rng) & 3u);
    }
    if (m != t.blocked_direction) return m;
  }
}

void StartStep(Tumbler& t) {
  const int32_t m = DrawDirection(t);
  const Direction& d = kDirections[m];
  // Read before the switch can toggle the flag. The x tilt is applied after the y tilt, so each
  // half turn about x reverses how a y tilt looks, and the sign makes up for it.
  const float f = t.tilt_flip ? 1.0f : tumbler_back;
  t.blocked_direction = d.blocks;
  t.roll_dx = d.dx;
  t.roll_dy = d.dy;
  switch (m) {
    // Targets add up rather than reset, so a tilt still under way carries on into the new step.
    case 0: t.tilt_y.target += f * tumbler_roll_angle; break;
    case 1: t.tilt_y.target -= f * tumbler_roll_angle; break;
    case 2:
      t.tilt_x.target += tumbler_roll_angle;
      t.tilt_flip = !t.tilt_flip;
      break;
    default:
      t.tilt_x.target -= tumbler_roll_angle;
      t.tilt_flip = !t.tilt_flip;
      break;
  }
  object_cue(kCueTumblerStep);
}

}  // namespace

Tumbler::Tumbler(const Point2& position_in)
    : Entity(position_in, kTypeTumbler, tumbler_shape_name) {
  radius = tumbler_radius;
  flags |= kFlagHarmful | kFlagAppearing;
  size = {tumbler_size, tumbler_size};
  const float* c = tumbler_colour.value;
  colour = {c[0], c[1], c[2], c[3]};
  const uint32_t w = rng_next_u32(game_rng);
  // A random starting point in the interval keeps Tumblers made together from stepping in unison.
  step_timer =
      static_cast<float>(w) * random_word_scale * tunable_read(tumbler_step_interval);
  outline_count = kTumblerOutlinePoints;
  outline = tumbler_outline;
  object_mark_counted(*this);
}

float tumbler_approach(TiltAxis& axis) {
  // Both bound orders of the two axes agree, since the lower bound is below the upper.
  static_assert(tumbler_tilt_min_rate <= tumbler_roll_angle);
  const float d = axis.target - axis.current;
  const float lo = tumbler_tilt_min_rate * frame_time;
  const float hi = tumbler_roll_angle * frame_time;
  // The limits scale with frame time. At 1/60 s a remaining half turn moves by about 0.052, and a
  // remainder below that is taken whole, so the tilt lands on its target without overshooting.
  const float step = d >= hi ? hi : (d <= lo ? lo : d);
  axis.step = step;
  axis.current += step;
  return axis.current;
}

float tumbler_tilt_sum(const Tumbler& t) {
  // The sines are added before the absolute value, so opposite tilts cancel: quarter turns of +1
  // and -1 give 0.
  return std::fabs(SinF(t.tilt_y.current) + SinF(t.tilt_x.current));
}

void Tumbler::update() {
  const float* c = tumbler_colour.value;
  colour = {c[0], c[1], c[2], c[3]};
  const float t0 = step_timer;
  step_timer = t0 + frame_time;
  if (step_timer >= tunable_read(tumbler_step_interval)) {
    // Subtracting the interval keeps the overshoot, so the average pace does not drift with the
    // frame rate.
    step_timer -= tunable_read(tumbler_step_interval);
    StartStep(*this);
  }
  // A damped spring toward the rest heading, applied once per update and not scaled by frame time.
  heading_speed = (rest_heading - angle) * tumbler_heading_spring +
                  heading_speed * tumbler_heading_damping;
  angle += heading_speed;
  tumbler_approach(tilt_y);
  tumbler_approach(tilt_x);
  // Takes out the pulse for the timer value before this frame's advance, so damping and separation
  // work on the remaining velocity and the pulse does not build up from frame to frame.
  const float p0 = std::fabs(SinF(t0 * tumbler_roll_angle));
  velocity.x -= tumbler_roll_push * roll_dx * p0;
  velocity.y -= tumbler_roll_push * roll_dy * p0;
  velocity.x *= tumbler_damping;
  velocity.y *= tumbler_damping;
  // A tilt sum of 1 gives radius 14 and the largest sum, 2, gives 12. It is set before the
  // separation, which uses it.
  radius = tumbler_radius - tumbler_tilt_sum(*this) * tumbler_narrowing;
  entity_separate_same_type(*this, radius, 1.0f);
  const float p1 = std::fabs(SinF(step_timer * tumbler_roll_angle));
  velocity.x += tumbler_roll_push * roll_dx * p1;
  velocity.y += tumbler_roll_push * roll_dy * p1;
}

void Tumbler::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

bool Tumbler::build_transform(Mat4& out) {
  Mat4 rx;
  mat4_from_axis_angle(rx, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, tilt_x.current);
  Mat4 ry;
  mat4_from_axis_angle(ry, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, tilt_y.current);
  mat4_multiply(out, ry, rx);
  // Elements 12 to 14 hold the translation, which is zero after two pure rotations, so adding sets
  // it. A tilt sum of 1 lifts the shape by 20.
  out.m[12] += position.x;
  out.m[13] += position.y;
  out.m[14] += tumbler_tilt_sum(*this) * tumbler_lift;
  return true;
}

}  // namespace title
