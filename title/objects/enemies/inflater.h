// Inflater: never hunts. It stays where it appears, drifts only while something shoves it, and
// shoves every other entity out of its circle. A shot kills it only where the shot's path meets
// its circle within inflater_kill_angle of its fixed facing; every other shot makes it flash and
// grow, so badly aimed fire turns it into an ever larger obstacle (up to inflater_max_radius).
// Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/enemies/enemy_frame.h"

namespace title {

class GameObject;

class Inflater : public Entity {
 public:
  // Appearing, harmful, at a random facing it keeps for life; counted.
  explicit Inflater(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;
  // Turned by its facing and scaled by its size pair, which follows the radius: the drawn outline
  // (reaching inflater_start_radius at size 1) stays on the circle that hits as it grows.
  bool build_transform(Mat4& out) override;
  // A well-aimed shot, or any source that is not a shot, kills it through its own short sequence
  // (award, drops, deletion, cue 2: no debris, no marker); any other shot makes it grow.
  void hit(const KillInfo& info) override;

  float flash = 0.0f;  // 1 after a shot that did not kill, fading; added to the colour
};

// Builds an Inflater at the position for the spawn factory; null when none can be had.
GameObject* inflater_construct(const Point2& position);

// The shove pass: every other entity in the entity-grid cells under the square of half-size r
// whose circle overlaps the Inflater's is pushed out along the line between the centres by
// s x overlap x inflater_push_share (the Inflater itself is not pushed); a nearly coincident one
// and the Inflater each get a random kick instead (the Inflater's drawn first).
void inflater_separate(Inflater& inflater, float r, float s);

// Where the segment p0 -> p1 meets the circle of radius R about the centre: true with `out` the
// entry point, or the exit point when the segment starts inside, or the segment's midpoint when it
// lies wholly inside. False when it misses, only touches the circle, or ends before or starts
// beyond it. A segment of no length is a point: true (out = p0) exactly when it lies inside.
bool inflater_hit_test(const Point2& centre, const Point2& p0, const Point2& p1, Point2& out,
                       float R);

// True when a hit at point h counts as well aimed: its direction from the centre lies within
// inflater_kill_angle of the facing (the bound included).
bool inflater_kill_point(const Inflater& inflater, const Point2& h);

inline constexpr const char* kInflaterShapeName = "Inflater";
inline constexpr int32_t kInflaterOutlinePoints = 20;
extern const Point2 inflater_outline[kInflaterOutlinePoints];

// The radius a shot that does not kill adds.
extern TunableFloat inflater_growth;

inline constexpr float inflater_start_radius = 16.0f;
inline constexpr float inflater_start_size = 1.0f;
// The drawn scale follows the radius: the start size at the start radius.
inline constexpr float inflater_size_per_radius = inflater_start_size / inflater_start_radius;
// Growth stops here: the contact searches of the world widen their squares by at most
// entity_radius_bound, and the shove pass's square must stay well inside the grid's wrap.
inline constexpr float inflater_max_radius = entity_radius_bound;
inline constexpr float inflater_base_rb = 0.3f;
inline constexpr float inflater_angle_span = std::numbers::pi_v<float>;
inline constexpr float inflater_flash_decay = 0.9f;
inline constexpr float inflater_damping = 0.9f;
inline constexpr float inflater_push_strength = 3.0f;
inline constexpr float inflater_push_share = 0.5f;
// Squared distance under which a neighbour counts as on its centre: no direction, random kicks.
inline constexpr float inflater_kick_threshold = 0.3f;
inline constexpr float inflater_kick_size = 1.0f;
inline constexpr float inflater_kill_angle = 0.6f;  // radians either side of the facing

static_assert(inflater_damping < 1.0f && inflater_flash_decay < 1.0f);
static_assert(inflater_start_radius <= inflater_max_radius);
static_assert(inflater_max_radius <= entity_radius_bound);

}  // namespace title
