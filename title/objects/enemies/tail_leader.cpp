#include "objects/enemies/tail_leader.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace title {

TunableVec4 tail_leader_colour;
float tail_angle_range = static_cast<float>(k_turn);

// An octagon with a diamond inside and two barbs at its nose.
const Point2 tail_leader_outline[kTailLeaderOutlinePoints] = {
    {16.0f, 0.0f},   {11.0f, 11.0f},  {11.0f, 11.0f},   {0.0f, 16.0f},
    {0.0f, 16.0f},   {-11.0f, 11.0f}, {-11.0f, 11.0f},  {-16.0f, 0.0f},
    {-16.0f, 0.0f},  {-11.0f, -11.0f}, {-11.0f, -11.0f}, {0.0f, -16.0f},
    {0.0f, -16.0f},  {11.0f, -11.0f}, {11.0f, -11.0f},  {16.0f, 0.0f},
    {7.0f, 0.0f},    {0.0f, 7.0f},    {0.0f, 7.0f},     {-7.0f, 0.0f},
    {-7.0f, 0.0f},   {0.0f, -7.0f},   {0.0f, -7.0f},    {7.0f, 0.0f},
    {16.0f, 0.0f},   {22.0f, 6.0f},   {16.0f, 0.0f},    {22.0f, -6.0f},
};

namespace {

// Credited releases drop pickups: every cause but a sweep and a contact.
bool ReleaseIsCredited(int32_t cause) { return cause != kCauseSwept && cause != kCauseContact; }

}  // namespace

void tail_leader_release(TailLeader& head, bool credited) {
  for (TailSegment* s = head.first_segment; s != nullptr; s = s->follower) {
    s->flags |= kFlagNoPlayerContact;
    s->target = nullptr;
    s->credited_release = credited;
  }
  head.first_segment = nullptr;
}

TailLeader::TailLeader(const Point2& position_in)
    : Entity(position_in, kTypeTailLeader, kTailLeaderShapeName) {
  flags |= kFlagEnemyStart;
  enemy_colour_refresh(*this, tail_leader_colour);
  angle = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit * tail_angle_range;
  radius = tail_leader_radius;
  size = {tail_leader_size, tail_leader_size};
  wiggle_phase = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit * tail_angle_range;
  outline_count = kTailLeaderOutlinePoints;
  outline = tail_leader_outline;
  for (int32_t i = 0; i < kTailSegmentCount; ++i) {
    const TailTaper taper = i < kTailTaperRows ? tail_taper[i] : TailTaper{1.0f, 1.0f, 1.0f};
    const float delay =
        static_cast<float>(kTailSegmentCount - i) * tail_release_step * tail_release_scale;
    TailSegment* s = world_alloc<TailSegment>(position, this, first_segment, taper.width,
                                              taper.brightness, delay, angle, taper.radius, i);
    // A segment that cannot be had leaves a shorter tail, still linked end to end.
    if (s == nullptr) continue;
    first_segment = s;
    if ((i & 1) != 0) s->flags |= kFlagNoGridForce;
  }
  object_mark_counted(*this);
}

TailLeader::~TailLeader() { tail_leader_release(*this, false); }

void TailLeader::update() {
  enemy_colour_refresh(*this, tail_leader_colour);
  wiggle_phase += frame_time;
  const double a = angle;
  velocity.x += static_cast<float>(std::cos(a)) * tail_thrust;
  velocity.y += static_cast<float>(std::sin(a)) * tail_thrust;
  velocity = {velocity.x * tail_damping, velocity.y * tail_damping};
  const double phase = wiggle_phase;
  const float wiggle = static_cast<float>(
      std::cos(phase) +
      static_cast<double>(tail_wiggle_weight) *
          std::cos(static_cast<double>(static_cast<float>(phase) * tail_wiggle_ratio)));
  // Asked afresh each update and kept local: stored in the target field it would make the next
  // question skip that player, so a lone player would be chased only every other update.
  if (const GameObject* t = player_pick_target(*this)) {
    const float aim = static_cast<float>(
        std::atan2(static_cast<double>(t->position.y - position.y),
                   static_cast<double>(t->position.x - position.x)));
    angle += angle_reduce(aim - (angle + wiggle)) * tail_turn_rate;
  }
}

void TailLeader::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

void TailLeader::kill(const KillInfo& info) {
  if (dead()) return;
  tail_leader_release(*this, ReleaseIsCredited(info.cause));
  enemy_kill(this, info, 0);
  actor_play_cue_at(kCueTailLeaderDeath, position.x);
}

}  // namespace title
