// How an entity's shape is placed and drawn: the shape transform by the shape's kind, the edges
// with their appear rings, and the glow sprite.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class Entity;
class GameObject;
struct Shape;

// Writes the entity's shape transform into out and returns it. Kind 1 follows the velocity, kind
// 2 faces the target player, kind 3 is the class's `build_transform`, any other kind is flat (a
// turn about z by the angle, then the move to the position). Whenever a placement cannot be
// formed - an unresolved shape, a placed kind without a class transform, a zero forward, an up
// parallel to it, non-finite input - the flat transform stands in, and the first time for each
// shape one log line names it.
Mat4& entity_shape_transform(Mat4& out, Entity& e);
// Tests: forgets which shapes have been logged.
void entity_shape_log_reset();

// The flat transform: a turn about z by the angle, then the move to the position.
Mat4& entity_flat_transform(Mat4& out, const Entity& e);

// The size pair's scale, then the flat transform: for the classes whose shape pulses.
Mat4& entity_scaled_turn_transform(Mat4& out, const Entity& e);
// out = the orthonormal frame at (x, y) along forward with up, turned first by `angle` about its
// own z axis. False (out untouched) when forward or up cannot give a finite frame.
bool entity_oriented_transform(Mat4& out, const Point2& position, float angle,
                               const Vec4& forward, const Vec4& up);

// Entity's `draw`: the shape's edges in their stored colours; while appearing, the two appear
// rings instead, scaled about the entity and faded. Nothing for an unresolved shape.
void entity_draw_shape(Entity& e);
// The start of a class's own draw: writes the shape's edges and transform and returns true when
// the class is to draw them now; false when the shape does not resolve (nothing is drawn) or the
// entity is appearing (the appear rings of outlines 0..appear_layers-1 are drawn instead, in
// `ring_tint`).
bool entity_draw_begin(Entity& e, uint32_t appear_layers, const Shape*& edges, Mat4& transform,
                       const Vec4& ring_tint = Vec4{1.0f, 1.0f, 1.0f, 1.0f});
// The same as `entity_draw_shape` with the edges' stored colours multiplied by `tint`, and the
// appear rings by `ring_tint` (its alpha then faded by the ring).
void entity_draw_shape_tinted(Entity& e, const Vec4& tint, const Vec4& ring_tint);
// The two appear rings of the shape's outlines first_layer..first_layer+layers-1: the transform
// scaled about the object by each ring, drawn in `tint` (white unless a class draws its own
// colour) with its alpha faded by the ring; a ring too faint is left out. Only the object's appear
// progress is read, so items with a shape of their own (PowerUps) use it too.
void entity_draw_appear_rings(const GameObject& o, const Shape* edges, const Mat4& transform,
                              uint32_t layers, const Vec4& tint = Vec4{1.0f, 1.0f, 1.0f, 1.0f},
                              uint32_t first_layer = 0);
// Entity's `pre_draw`: the glow sprite (colour times intensity, pulsing while appearing, alpha 1).
void entity_draw_glow(Entity& e);

// The forward vector's z: how far shapes lean out of the arena plane toward what they face. Also
// the least flat length of a facing shape's forward, so a close player cannot tip it over.
inline constexpr float shape_tilt_depth = 400.0f;
static_assert(shape_tilt_depth > 0.0f, "a zero depth leaves a resting shape without a forward");
// Below this distance a facing shape stops leaning further toward its player.
inline constexpr float shape_look_min_distance = 40.0f;
// How much brighter the glow gets over one appear ring.
inline constexpr float entity_glow_pulse = 1.5f;

}  // namespace title
