// TailLeader: a head that swims toward a player on a wiggling course, dragging the 23 segments it
// makes when it is built. Its death - or the death of a segment by anything but a shot - releases
// the tail: the segments die one by one after it, head end first. Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"
#include "objects/enemies/tail_segment.h"

namespace title {

class TailLeader : public Entity {
 public:
  // Builds the head and its tail; a segment that cannot be had is skipped, the next one links to
  // the last one made and every delay keeps its index.
  explicit TailLeader(const Point2& position);
  // Releases the tail uncredited.
  ~TailLeader() override;

  void update() override;
  void wall_contact(const Point2& normal) override;
  // Releases the tail (credited unless swept or by contact), then the full kill and cue 78.
  void kill(const KillInfo& info) override;

  float wiggle_phase;
  TailSegment* first_segment = nullptr;  // right behind the head; null once released
};

// Walks the tail from the head's first segment to the tail end: each becomes harmless, loses its
// head and takes `credited`; the head keeps no segment. The chain links stay.
void tail_leader_release(TailLeader& head, bool credited);

inline constexpr const char* kTailLeaderShapeName = "TailLeader";
inline constexpr int32_t kTailLeaderOutlinePoints = 28;
extern const Point2 tail_leader_outline[kTailLeaderOutlinePoints];

extern TunableVec4 tail_leader_colour;
// A float variable of the title's data: the range of the random start angle and wiggle phase.
extern float tail_angle_range;

inline constexpr int32_t kTailSegmentCount = 23;
inline constexpr int32_t kTailTaperRows = 6;
struct TailTaper {
  float width;
  float brightness;
  float radius;
};
// The six segments at the tail end narrow, dim and shrink toward it; the rest take 1.
inline constexpr TailTaper tail_taper[kTailTaperRows] = {
    {0.35f, 0.45f, 0.45f}, {0.5f, 0.55f, 0.55f}, {0.6f, 0.65f, 0.65f},
    {0.7f, 0.75f, 0.75f},  {0.8f, 0.85f, 0.85f}, {0.9f, 0.95f, 0.95f},
};

inline constexpr float tail_leader_radius = 16.0f;
inline constexpr float tail_leader_size = 1.0f;
// Thrust along the facing and damping, per update: top speed thrust x damping / (1 - damping).
inline constexpr float tail_thrust = 6.0f;
inline constexpr float tail_damping = 0.94f;
// The wiggle: cos(phase) + weight x cos(phase x ratio), radians off the aim.
inline constexpr float tail_wiggle_weight = 0.4f;
inline constexpr float tail_wiggle_ratio = 2.7f;
// The share of the reduced aim error turned each update.
inline constexpr float tail_turn_rate = 0.06f;
// Released segments die one every step x scale seconds, the one behind the head first.
inline constexpr float tail_release_step = 0.12f;
inline constexpr float tail_release_scale = 1.0f;

static_assert(tail_damping < 1.0f);
static_assert(tail_release_step * tail_release_scale > 0.0f,
              "released segments die one after another, never all at once");
static_assert(tail_leader_radius <= entity_radius_bound);

}  // namespace title
