// Splitter: closes in on a player while it rocks from side to side and leans toward its target.
// A player's shot that kills it bursts it into three SplitterPieces (cue 77) before its own kill;
// any other death leaves no pieces. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/enemies/enemy_frame.h"

namespace title {

class Splitter : public Entity {
 public:
  explicit Splitter(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;
  // The rocking turn, then the lean toward the target (straight up the z axis without one).
  bool build_transform(Mat4& out) override;
  // A shot's kill first makes the pieces, then every death takes the full kill sequence.
  void kill(const KillInfo& info) override;

  float wobble_phase = 0.0f;  // the angle is its sine
};

inline constexpr const char* kSplitterShapeName = "Splitter";
inline constexpr int32_t kSplitterOutlinePoints = 12;
extern const Point2 splitter_outline[kSplitterOutlinePoints];

extern TunableVec4 splitter_colour;

inline constexpr int32_t kSplitterPieceCount = 3;
inline constexpr float splitter_radius = 16.0f;
inline constexpr float splitter_near_distance = 8.0f;
inline constexpr float splitter_accel = 10.0f;
inline constexpr float splitter_damping = 0.93f;
// Phase per update of the rocking (radians of the sine's argument).
inline constexpr float splitter_wobble_step = 0.05f;
// The forward's z when it leans toward its target: the smaller, the stronger the lean.
inline constexpr float splitter_tilt_depth = 120.0f;
// The first piece's launch angle is uniform in [-scale, scale).
inline constexpr float splitter_spread_scale = std::numbers::pi_v<float>;
// The angle between consecutive pieces is splitter_piece_angle_step x this unit.
inline constexpr float splitter_piece_angle_unit = 2.0f * std::numbers::pi_v<float>;
// A float variable of the title's data: a third of a turn between the pieces.
extern float splitter_piece_angle_step;

static_assert(splitter_damping < 1.0f);
static_assert(splitter_tilt_depth > 0.0f, "a zero depth leaves a Splitter on its target flat");
static_assert(splitter_radius <= entity_radius_bound);

}  // namespace title
