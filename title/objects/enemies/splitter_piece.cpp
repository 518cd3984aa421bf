/*
 * Flies a fragment that is thrown outward and then curls under its own thrust. The constructor
 * turns the launch angle into a velocity and a starting offset and draws a random spin. update()
 * thrusts by the angle before adding the spin, so the thrust direction keeps rotating. draw()
 * builds its own matrix from the velocity and the angle.
 */
#include "objects/enemies/splitter_piece.h"

#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "foundation/random.h"
#include "objects/enemies/splitter.h"
#include "objects/type_ids.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"

namespace title {

TunableVec4 splitter_piece_colour;

// A small square with a notch at its nose.
const Point2 splitter_piece_outline[kSplitterPieceOutlinePoints] = {
    {-7.0f, -7.0f}, {7.0f, -7.0f}, {7.0f, -7.0f}, {7.0f, 7.0f},
    {7.0f, 7.0f},   {-7.0f, 7.0f}, {-7.0f, 7.0f}, {-7.0f, -7.0f},
    {7.0f, -3.0f},  {3.0f, 0.0f},  {3.0f, 0.0f},  {7.0f, 3.0f},
};

SplitterPiece::SplitterPiece(const Point2& position_in, const Point2& launch,
                             float launch_angle, float speed)
    : Entity(position_in, kTypeSplitterPiece, kSplitterPieceShapeName) {
  flags |= kFlagHarmful;  // no appearing phase: harmful from the frame it is made
  angle = launch_angle;
  const double a = launch_angle;
  const float s = static_cast<float>(std::sin(a));
  const float c = static_cast<float>(std::cos(a));
  velocity = {launch.x + c * speed, launch.y + s * speed};
  size = {splitter_piece_size, splitter_piece_size};
  // Moves along the launch direction alone, without the shot's velocity, so pieces of one burst do
  // not start on the same point. At 60 frames a second the offset is 150 x 2 / 60 = 5 units.
  position.x += c * speed * splitter_piece_launch_step * frame_time;
  position.y += s * speed * splitter_piece_launch_step * frame_time;
  enemy_colour_refresh(*this, splitter_piece_colour);
  outline_count = kSplitterPieceOutlinePoints;
  outline = splitter_piece_outline;
  radius = splitter_piece_radius;
  object_mark_counted(*this);
  const float u = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
  // The header gives spin no default, so it is set here. A u of 0.5 gives 0.085, and an even
  // second random word makes that -0.085.
  spin = std::fma(u, splitter_piece_spin_range, splitter_piece_spin_min);
  if ((rng_next_u32(game_rng) & 1u) == 0) spin *= splitter_piece_spin_flip;
}

void SplitterPiece::update() {
  enemy_colour_refresh(*this, splitter_piece_colour);
  // Sine on x, cosine on y: the thrust turns against the angle, so the piece circles.
  const double a = angle;
  // The launch used cosine on x, so a piece launched at angle 0 leaves along +x but gets its first
  // thrust along +y.
  velocity.x += static_cast<float>(std::sin(a)) * splitter_piece_thrust;
  velocity.y += static_cast<float>(std::cos(a)) * splitter_piece_thrust;
  // After 30 updates about 8 percent of the launch velocity is left, since 0.92 to the 30th is
  // 0.08.
  velocity = {velocity.x * splitter_piece_damping, velocity.y * splitter_piece_damping};
  angle += spin;
  entity_separate_same_type(*this, radius, 1.0f);
}

void SplitterPiece::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

void SplitterPiece::draw() {
  Mat4 basis, turn, m;
  // The constant depth keeps the forward vector valid even at zero velocity; a speed of 120 leans
  // the piece by 45 degrees.
  mat4_orthonormal_basis(basis, Vec4{position.x, position.y, 0.0f, 1.0f},
                         Vec4{velocity.x, velocity.y, splitter_tilt_depth, 0.0f},
                         Vec4{0.0f, 1.0f, 0.0f, 0.0f});
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
  mat4_multiply(m, turn, basis);
  const ShapeRef* record = shape_record();
  // Without a shape record, or with one that does not resolve, nothing is drawn this frame.
  if (record == nullptr) return;
  const auto* edges = record->shape.resolve_as<const Shape>();
  if (edges == nullptr) return;
  draw_shape_edges(m, edges, {1.0f, 1.0f, 1.0f, 1.0f}, 0);
}

}  // namespace title
