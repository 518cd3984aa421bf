// player_update and its helpers: the stick filter, the stick frame, the power-up timers, steering,
// turning, the exhaust, the hand-over to the weapons, the shield and its blink, the re-entry fade,
// and the wall slide.
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/frame_input.h"
#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/actor_services.h"
#include "objects/control_options.h"
#include "objects/player/player.h"
#include "objects/player/player_controls.h"
#include "objects/player/player_weapons.h"
#include "objects/tunable_read.h"
#include "objects/flow_calls.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"
#include "render/view/views.h"

namespace title {

namespace {

// The stick frame's up hint when the camera's is unusable: the scene camera's own, under which a
// stick pushed right steers right.
constexpr Vec4 kStickFrameUpFallback{0.0f, -1.0f, 0.0f, 0.0f};

// Exhaust colours of the multiplayer ships: one pair each for looks 2, 3 and 4, one for the rest.
struct ExhaustPair {
  // Each particle's colour is a random mix between e and f. The boost stream puts grey in place of
  // e, and the slowed stream puts white in place of f.
  Vec4 e, f;
};
constexpr ExhaustPair kExhaustByLook[4] = {
    {{0.4f, 0.8f, 1.0f, 1.0f}, {0.1f, 0.3f, 0.8f, 1.0f}},  // looks 0, 1 and above 4
    {{1.0f, 0.6f, 0.2f, 1.0f}, {0.8f, 0.2f, 0.05f, 1.0f}},  // look 2
    {{0.6f, 1.0f, 0.4f, 1.0f}, {0.1f, 0.6f, 0.1f, 1.0f}},  // look 3
    {{1.0f, 0.5f, 0.9f, 1.0f}, {0.6f, 0.1f, 0.6f, 1.0f}},  // look 4
};

float LengthSq(const Point2& v) { return v.x * v.x + v.y * v.y; }

uint32_t Options(int32_t pad) { return flow_calls().pad_options(pad); }

// A pad without a record reads at rest.
float Axis(const PadInputs* pad, int32_t input) {
  return pad != nullptr ? pad->value[input] : 0.0f;
}

// The y axis is read from the input right after x, so the two must stay adjacent in the pad's
// numbering for both sticks.
Point2 StickOf(const PadInputs* pad, bool right) {
  const int32_t b = right ? kPadRightStickX : kPadLeftStickX;
  Point2 out{0.0f, 0.0f};
  player_stick_vector(out, Axis(pad, b), Axis(pad, b + 1));
  return out;
}

// Both components are negated after the 2x2 product, and `in` keeps the old x alive while v is
// overwritten.
void ToWorld(Point2& v, const Mat4& m) {
  const Point2 in = v;
  v = {-(m.m[0] * in.x + m.m[4] * in.y), -(m.m[1] * in.x + m.m[5] * in.y)};
}

Vec4 Lerp(const Vec4& p, const Vec4& q, float u) {
  return {p.x + u * (q.x - p.x), p.y + u * (q.y - p.y), p.z + u * (q.z - p.z),
          p.w + u * (q.w - p.w)};
}

}  // namespace

// Only the length is changed, not the direction: (1, 1) has length 1.414 and comes out as (0.707,
// 0.707). Values past the dead zone are not rescaled, so (0.3, 0) stays 0.3 and the output jumps
// from 0 to 0.25 at the zone's edge.
void player_stick_vector(Point2& out, float x, float y) {
  // A broken pad or timeline may report NaN (rest) or values beyond full deflection.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    out = {0.0f, 0.0f};
    return;
  }
  const float m2 = x * x + y * y;
  const float m = std::sqrt(m2);
  float len = m;
  if (m2 == 0.0f) len = 0.0f;
  if (m >= 1.0f) len = 1.0f;
  if (len >= player_stick_dead_zone && m > 0.0f) {
    out = {x / m * len, y / m * len};
  } else {
    out = {0.0f, 0.0f};
  }
}

bool player_sticks_live() {
  return free_look.value == 0 || player_keep_stick_input.value != 0;
}

// The order matters. Timers tick first so that steering sees this update's boost, slow and freeze;
// velocity is settled before the exhaust and the volley, which both read it; and the shield counts
// down after the freeze and the shield item have had their chance to refill it.
void Player::update() {
  previous_position = position;
  const uint32_t move_options = Options(move_pad);
  const uint32_t aim_options = Options(aim_pad);
  const PadInputs* move = frame_pad(move_pad);
  const PadInputs* aim_inputs = frame_pad(aim_pad);
  Point2 s = StickOf(move, (move_options & kOptionSteerRightStick) != 0);
  Point2 a = StickOf(aim_inputs, (aim_options & kOptionAimRightStick) != 0);

  // Only the sticks are silenced here. The timers, the shield and the bomb triggers below still
  // run.
  if (!player_sticks_live()) {
    s = a = {0.0f, 0.0f};
  } else {
    Vec4 up = mat4_row(scene_camera_matrix, 1);
    const float up2 = up.x * up.x + up.y * up.y + up.z * up.z;
    // Written as a negated comparison so that a NaN length also takes the fallback; the second
    // test catches infinity.
    if (!(up2 > 1.0e-12f) || !std::isfinite(up2)) up = kStickFrameUpFallback;
    Mat4 m{};
    mat4_orthonormal_basis(m, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, up);
    ToWorld(s, m);
    ToWorld(a, m);
  }

  player_tick_timer(boost_time, kCuePowerUpBoostOver);
  player_tick_timer(spread_time, kCuePowerUpSpreadOver);
  player_tick_timer(slow_time, kCuePowerUpSlowOver);
  player_tick_timer(magnet_time, kCuePowerUpMagnetOver);
  player_tick_timer(freeze_time, kCuePowerUpFreezeOver);
  shield_item_time = std::fmax(shield_item_time - frame_time, 0.0f);
  // While more than 2 s of the item remain, the shield is held at 2 s; after that the ordinary
  // countdown takes over. A 10 s item thus pins it for 8 s, and the shield then runs out,
  // blinking, over the last 2.
  if (shield_item_time > player_shield_hold_time) shield_time = player_shield_hold_time;

  // A frozen ship is kept shielded, and because the value is refilled each update, about 2 s of
  // shield remain once the freeze ends.
  if (freeze_time > 0.0f) {
    shield_time = player_shield_hold_time;
    bool all_frozen = true;
    ObjectList& players = object_lists[kListPlayers];
    for (ListNode* n = players.next; n != &players; n = n->next) {
      if (!(static_cast<Player*>(n->owner)->freeze_time > 0.0f)) all_frozen = false;
    }
    // When all listed players are frozen, nobody could act, so the freeze is cut to two frames.
    // The threshold of three frames keeps this from lengthening a freeze that is already shorter.
    // What is left is still above zero, so the other players' updates go on counting this ship as
    // frozen and cut theirs too.
    if (all_frozen && freeze_time > player_freeze_cut_factor * frame_time) {
      freeze_time = player_shield_hold_time * frame_time;
    }
    s = {0.0f, 0.0f};
  }

  // The filter yields either zero or a length of at least 0.25, so this test only tells rest from
  // deflection.
  const bool steering = LengthSq(s) > player_stick_min_sq;
  if (steering) {
    // The gain is per update, not scaled by frame_time. At full stick, top speed is 75 x 0.85 /
    // 0.15 = 425, or about 623 boosted; slow halves either one, and the two can act together.
    float accel = boost_time > 0.0f ? player_boost_accel : player_accel;
    if (slow_time > 0.0f) accel *= player_slow_factor;
    velocity.x += accel * s.x;
    velocity.y += accel * s.y;
    throttle = std::fmin(std::sqrt(LengthSq(s)), 1.0f);
  } else {
    throttle = 0.0f;
  }
  velocity.x *= player_damping;
  velocity.y *= player_damping;

  if (steering) {
    const double target = std::atan2(static_cast<double>(s.y), static_cast<double>(s.x));
    // Subtracting the nearest whole number of turns leaves -0.5 to 0.5, the short way round. From
    // angle 3.0 to target -3.0 the difference is -6.0 rad, or -0.955 turns, which becomes +0.045;
    // a quarter of that is added, about 0.07 rad. It also means angle itself needs no wrapping.
    const double turns = (target - static_cast<double>(angle)) * k_turn_inv;
    const double f = turns - std::nearbyint(turns);
    angle = angle + player_turn_rate * static_cast<float>(k_turn * f);
    player_emit_exhaust(*this);
  }

  // A frozen ship neither fires nor bombs, and its fire cooldown stands still.
  if (freeze_time <= 0.0f) {
    // The cooldown is not lowered further once it is ready, so the overshoot carried into the next
    // volley is at most one frame, however long the aim stick rested.
    if (fire_cooldown <= player_fire_ready) {
      if (LengthSq(a) > player_stick_min_sq) player_fire(*this, a);
    } else {
      fire_cooldown -= frame_time;
    }
    // Each pad follows its own option, and the harder pressed of the two pads counts. player_bomb
    // must also be called with the triggers released, since that is what rearms it.
    const int32_t right_aim = (aim_options & kOptionBombOnShoulders) != 0 ? kPadRightShoulder
                                                                          : kPadRightTrigger;
    const int32_t right_move = (move_options & kOptionBombOnShoulders) != 0 ? kPadRightShoulder
                                                                            : kPadRightTrigger;
    const int32_t left_aim = (aim_options & kOptionBombOnShoulders) != 0 ? kPadLeftShoulder
                                                                         : kPadLeftTrigger;
    const int32_t left_move = (move_options & kOptionBombOnShoulders) != 0 ? kPadLeftShoulder
                                                                           : kPadLeftTrigger;
    const float r1 = Axis(aim_inputs, right_aim), r2 = Axis(move, right_move);
    const float l1 = Axis(aim_inputs, left_aim), l2 = Axis(move, left_move);
    player_bomb(*this, std::fmax(l1, l2), std::fmax(r1, r2));
  }

  int32_t blink = 0;
  if (shield_time > 0.0f) {
    shield_time -= frame_time;
    if (shield_time > 0.0f && shield_time < 1.0f) {
      blink = player_shield_blink_frame(shield_time);
      // The count falls, so a remainder of 4 is the frame on which the shield reappears after its
      // hidden frames 9 to 5. The cue therefore sounds with each return.
      if (blink % 10 == 4) actor_play_cue(kCueShieldWarning);
    }
  }
  if (bomb_guard_time > 0.0f) bomb_guard_time -= frame_time;

  const bool last_second = shield_time > 0.0f && shield_time <= 1.0f;
  // Blinking is display only: Player::hit tests shield_time, so the hidden frames still protect.
  // The outline and its point count must be switched together.
  if (shield_time <= 0.0f || (last_second && blink % 10 > 4)) {
    shield_shown = 0;
    outline_count = kShipOutlinePoints;
    outline = player_ship_outline;
  } else {
    shield_shown = 1;
    outline_count = kShipShieldOutlinePoints;
    outline = player_outline_table;
  }
  if (wall_cue_frames > 0) --wall_cue_frames;

  // Player::kill sets this flag for the slot; clearing it here makes the fade start just once.
  if (slot >= 0 && slot < kMaxPlayerSlots && game_state.slots[slot].reentry != 0) {
    game_state.slots[slot].reentry = 0;
    fade_time = player_fade_time;
  }
  // The fade rises at 2 per second, so it is full after 0.5 s, holds for the rest of the 1.5 s,
  // then falls back to 0 in another 0.5 s.
  if (fade_time > 0.0f) {
    fade_time -= frame_time;
    fade += frame_time * player_fade_rate;
  } else {
    fade -= frame_time * player_fade_rate;
  }
  fade = std::fmin(std::fmax(fade, 0.0f), 1.0f);
  player_rank_label_step(*this);
}

void player_rank_label_step(Player& p) {
  if (p.slot >= 0 && p.slot < kMaxPlayerSlots && game_state.slots[p.slot].rank_changed != 0) {
    game_state.slots[p.slot].rank_changed = 0;
    p.rank_label_fade = 1.0f;
    // Returning here leaves the label at full strength for one update before it starts to fade.
    return;
  }
  p.rank_label_fade = std::fmax(p.rank_label_fade - frame_time * player_rank_label_fade_rate, 0.0f);
}

// At 60 Hz, 0.75 s gives 45, remainder 5, hidden; 0.74 s gives 44, remainder 4, shown.
int32_t player_shield_blink_frame(float shield_time) {
  return static_cast<int32_t>(shield_time * static_cast<float>(refresh_rate_hz));
}

void player_emit_exhaust(Player& p) {
  const float c = static_cast<float>(std::cos(static_cast<double>(p.angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(p.angle)));
  // The distance covered in one frame scales both the recoil and the jitter, so a slow ship leaves
  // a short, tight trail.
  const float d = std::sqrt(LengthSq(p.velocity)) * frame_time;
  // The base is the position advanced by one frame of velocity, then set back 9 units against the
  // heading.
  const Vec4 base{p.position.x + p.velocity.x * frame_time - player_exhaust_offset * c,
                  p.position.y + p.velocity.y * frame_time - player_exhaust_offset * s, 0.0f,
                  0.0f};
  const float k = tunable_read(player_exhaust_speed_factor) * d;
  const Vec4 back{-c * k, -s * k, 0.0f, 0.0f};
  Vec4 e{}, f{};
  if (game_state.multiplayer == 0) {
    actor_services().colour_cycle(e, {p.position.x, p.position.y, 0.0f, 1.0f}, player_exhaust_hue);
    f = {e.x * player_exhaust_dim, e.y * player_exhaust_dim, e.z * player_exhaust_dim,
         e.w * player_exhaust_dim};
  } else {
    // Looks 2, 3 and 4 map to rows 1, 2 and 3; other values fall back to row 0, which keeps the
    // index in range.
    const int32_t row = p.look >= 2 && p.look <= 4 ? p.look - 1 : 0;
    e = kExhaustByLook[row].e;
    f = kExhaustByLook[row].f;
  }
  // Later particles start further back and move faster: the fourth sits 0.75 of `back` behind the
  // base at 1.6 times the speed. The draws come from the shared game_rng, so changing their number
  // or order shifts the random values that follow.
  auto stream = [&](const Vec4& from, const Vec4& to, float g) {
    for (int32_t i = 0; i < kExhaustStreamParticles; ++i) {
      const float u = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
      Vec4 r{};
      rng_vec3_in_cube(r, game_rng, player_exhaust_jitter * d);
      const float fi = static_cast<float>(i);
      const Vec4 pos{base.x + fi * player_exhaust_spacing * back.x,
                     base.y + fi * player_exhaust_spacing * back.y, 0.0f, 0.0f};
      const float gain = g * (1.0f + fi * player_exhaust_spread);
      const Vec4 vel{(r.x + back.x) * gain, (r.y + back.y) * gain, (r.z + back.z) * gain, 0.0f};
      actor_services().particle_alloc(pos, vel, Lerp(from, to, u));
    }
  };
  if (p.boost_time > 0.0f) {
    const Vec4 grey{player_exhaust_boost_grey, player_exhaust_boost_grey,
                    player_exhaust_boost_grey, 1.0f};
    stream(grey, f, player_exhaust_boost_speed);
  }
  if (p.slow_time > 0.0f) {
    stream(e, {1.0f, 1.0f, 1.0f, 1.0f}, player_exhaust_slow_speed);
  } else {
    stream(e, f, 1.0f);
  }
}

// Keeps only the velocity along the wall. With n = (1, 0) and velocity (3, 4), t is -4 and the
// result is (0, 4). n must have unit length, or the speed is scaled by its square.
void Player::wall_contact(const Point2& n) {
  const float t = n.y * velocity.x - n.x * velocity.y;
  velocity = {n.y * t, -n.x * t};
  // Each contact resets the count to 2 and each update takes 1 off, so a continuous slide stays
  // silent after its first touch; the cue returns after two updates without contact.
  if (wall_cue_frames <= 0) actor_play_cue(kCueWallContact);
  wall_cue_frames = kWallCueFrames;
}

}  // namespace title
