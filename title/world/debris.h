// Line debris: when a shape breaks, each edge of its first outline becomes a glowing fragment
// that flies off, tumbles, bounces off the walls and fades. One fixed pool of 1,024 fragments;
// spawned on the main thread inside the object updates, moved by particle worker 0 while the main
// thread waits, drawn by the object pass. The three never overlap, so the pool has no lock.
#pragma once

#include <cstdint>

#include "foundation/datamodule/data_schema.h"
#include "foundation/vector_types.h"

namespace title {

struct DebrisFragment {
  Vec4 pos0;
  Vec4 vel0;
  Vec4 pos1;
  Vec4 vel1;
  float length;  // rest length: the four-component distance of the ends at creation
  float life;
  float initial_life;
  Vec4 colour;
};

struct DebrisPool {
  DebrisFragment* fragments = nullptr;
  int32_t count = 0;  // live fragments: always the first `count` records
  int32_t capacity = 0;
};

inline constexpr int32_t kDebrisCapacity = 1024;

// The one pool; null until debris_system_init (and when its creation failed).
extern DebrisPool* debris_pool;

// debris_pool = debris_pool_create(1024); false (logged) when it cannot be made.
bool debris_system_init_checked();
// A pool of `capacity` records (ends and velocities zero, colour white); null on failure.
DebrisPool* debris_pool_create(int32_t capacity);
void debris_pool_delete(DebrisPool* pool);

// One fragment per edge of the shape's first outline, carried by `transform`, thrown from
// `origin` along `impulse` (or, when the impulse is tiny, away from origin through the shape's
// centre), coloured `colour` times each edge's tint. Nothing without a pool, a built shape or
// edges; a full pool drops the rest silently. Draws two cube vectors and one word per edge.
void debris_spawn(const Mat4& transform, const Shape* shape, const Point2& origin,
                  const Point2& impulse, const Vec4& colour, float speed);
// Appends one fragment when there is room; its length from the ends, its life from one draw.
void debris_add(DebrisPool* pool, const Vec4& pos0, const Vec4& vel0, const Vec4& pos1,
                const Vec4& vel1, const Vec4& colour);
void debris_copy(DebrisFragment& dst, const DebrisFragment& src);

// Ages, moves, bounces and removes fragments (a dead one is replaced by the last, which moves
// next frame). Worker 0.
void debris_update(DebrisPool* pool);
void debris_update_entry();
// Every live fragment: a glow line into the debris pair and a glow sprite at its middle.
void debris_draw_all(const DebrisPool* pool);

// Exactly one half: the length constraint keeps the rest length only with this value.
inline constexpr float debris_half = 0.5f;
static_assert(debris_half == 0.5f);
// A fragment's speed grows with the square of its spread vector (the vector times its own
// length), so the killer's velocity (hundreds of units a second) is scaled far down before it
// joins: a shot's kill throws fragments at a few hundred units a second, not hundreds of
// thousands, and a kill without an impulse bursts them out at a few tens.
inline constexpr float debris_impulse_scale = 0.006f;
inline constexpr float debris_min_impulse = 0.01f;
inline constexpr float debris_depth_cap = 0.01f;  // the data pools the two
inline constexpr float debris_spread = 0.3f;
inline constexpr float debris_life_min = 0.5f;
inline constexpr float debris_back_factor = 0.5f;  // the data pools the two
inline constexpr float debris_speed_scale = 5.0f;
inline constexpr float debris_keep_factor = 0.9f;
inline constexpr float debris_bounce_factor = -0.8f;
inline constexpr float debris_fade_floor = 0.0f;
inline constexpr float debris_fade_full = 1.0f;
inline constexpr float debris_depth_gain = 4.0f;
// The level at full life: draw_glow_line_d weights a colour by its own alpha, so the ends are
// lit by (life x half x level) squared.
inline constexpr float debris_base_level = 2.0f;
inline constexpr float debris_sprite_gain = 0.25f;
// Below this length the ends of a fragment have no direction; (1, 0) is used instead.
inline constexpr float debris_direction_epsilon = 1e-6f;

}  // namespace title
