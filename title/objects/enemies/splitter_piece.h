// SplitterPiece: one of the three pieces of a shot Splitter. It starts a little way out along its
// launch direction with the shot's velocity added, has no appearing phase, and thrusts along a
// direction that turns the opposite way to its spin, so once damping has bled off the launch it
// flies in tight circles. It leans along its velocity by the Splitter's depth. Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"

namespace title {

class SplitterPiece : public Entity {
 public:
  // At `position` (the Splitter's), with `launch` (the shot's velocity) plus `speed` along
  // `launch_angle`.
  SplitterPiece(const Point2& position, const Point2& launch, float launch_angle, float speed);

  void draw() override;
  void update() override;
  void wall_contact(const Point2& normal) override;

  float spin;  // added to the angle each update; its sign is the way it circles
};

inline constexpr const char* kSplitterPieceShapeName = "SplitterPiece";
inline constexpr int32_t kSplitterPieceOutlinePoints = 12;
extern const Point2 splitter_piece_outline[kSplitterPieceOutlinePoints];

extern TunableVec4 splitter_piece_colour;

inline constexpr float splitter_piece_launch_speed = 150.0f;
// How many frames' worth of the launch speed it starts out from the Splitter's centre.
inline constexpr float splitter_piece_launch_step = 2.0f;
inline constexpr float splitter_piece_size = 0.8f;
inline constexpr float splitter_piece_radius = 10.0f;
// Spin per update in [min, min + range): radians.
inline constexpr float splitter_piece_spin_range = 0.01f;
inline constexpr float splitter_piece_spin_min = 0.08f;
inline constexpr float splitter_piece_spin_flip = -1.0f;
inline constexpr float splitter_piece_thrust = 10.0f;
inline constexpr float splitter_piece_damping = 0.92f;

static_assert(splitter_piece_spin_flip == -1.0f, "the flip reverses the circling");
static_assert(splitter_piece_damping < 1.0f);
static_assert(splitter_piece_radius <= entity_radius_bound);

}  // namespace title
