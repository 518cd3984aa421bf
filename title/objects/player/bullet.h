// Bullet: the shot of the game, fired by players (kinds 0 and 2) and by Shooters (kind 4, the
// enemy shot). A plain GameObject of type id 5 in the bullet list and the bullet cell grid; it
// lives until a hit consumes it, until the wall spends it (it bursts at its next update), or until
// a blast or a sweep removes it. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/named_var.h"
#include "objects/cell_grids.h"
#include "objects/type_ids.h"
#include "objects/game_object.h"

namespace title {

inline constexpr uint32_t kFlagEnemyShot = 0x200000;

enum BulletKind : uint32_t {
  kBulletSide = 0,    // the volley's side shots
  kBulletCentre = 2,  // the volley's centre shots: the Attractor pulls them less
  kBulletEnemy = 4,   // the Shooter's shot
};

class Bullet : public GameObject {
 public:
  // Builds the shot at `start`, flying at `speed` along `angle`; player kinds add the base
  // velocity (the shooter's) and start a muzzle offset ahead. `look` 1..4 gives a player's colour.
  // The owner is left empty: the firing code sets `target` right after.
  Bullet(const Point2& start, const Point2& base_velocity, uint32_t kind, int32_t look,
         float angle, float speed);
  ~Bullet() override;

  void pre_draw() override;
  void update() override;
  void after_move() override;  // relinks the bullet-grid cell
  void wall_contact(const Point2& normal) override;
  int32_t kill_fact_gate_charge() const override { return gate_bounces; }
  // After the hit pass struck `hit` (its own hit handling done): usually consumed.
  virtual void on_hit(GameObject& hit);

  GameObject* owner() const { return target; }

  ListNode list_node;      // membership in the bullet list
  CellGridNode grid_node;  // membership in one bullet-grid cell
  uint32_t kind;
  uint32_t ring_outline = 0;
  float pull_factor = 1.0f;       // scale of an Attractor's pull
  float grid_push_radius;         // how far it dents the spring grid
  float prev_x = 0.0f, prev_y = 0.0f;  // where the frame's swept segment starts
  float speed;
  uint8_t spent = 0;              // touched the wall: bursts at its next update
  int32_t gate_bounces = 0;       // beams bounced off; the kill award reads it
};

// Constants of the shots, by role.
inline constexpr float shot_radius = 4.0f;
inline constexpr float shot_size = 1.0f;
inline constexpr float shot_muzzle_offset = 12.0f;
inline constexpr float shot_grid_push = 16.0f;
inline constexpr float enemy_shot_grid_push = 20.0f;
inline constexpr float enemy_shot_radius = 1.0f;
inline constexpr float shot_pull_2 = 0.5f;
inline constexpr float shot_tint_low = 0.2f;
inline constexpr float shot_tint_mid = 0.6f;
inline constexpr float shot_tint_a = 0.9f;
inline constexpr float enemy_shot_red = 1.0f;
inline constexpr float enemy_shot_green = 0.3f;
inline constexpr float enemy_shot_blue = 0.2f;
// The enemy shot's alpha is full: the colour's red is no alpha.
inline constexpr float enemy_shot_alpha = 1.0f;
inline constexpr double enemy_shot_min_speed = 1.0;
inline constexpr float shot_glow_gain = 0.5f;
inline constexpr float shot_burst_speed = 3.0f;
inline constexpr int32_t kShotBurstCount = 20;
inline constexpr float shell_core_sq = 16.0f;
inline constexpr float shell_margin = 1.0f;
inline constexpr float ring_outline_radius = 5.0f;
inline constexpr float ring_outline_step = 1.2566370614359172f;  // a fifth of a turn
inline constexpr int32_t kShotOutlinePoints = 6;
inline constexpr int32_t kRingOutlinePoints = 10;

// The glow sprite's half size per unit of radius; read at every draw.
extern TunableFloat bullet_glow_size;

// The two outlines every bullet points at: the ordinary three segments (fixed), and the ring of
// the enemy shot, built by the first bullet.
extern const Point2 shot_outline[kShotOutlinePoints];
extern Point2 ring_outline_table[kRingOutlinePoints];
extern uint8_t ring_outline_built;

// Fires one shot: allocates and builds it, or skips it when no memory can be had. Null then.
Bullet* bullet_spawn(const Point2& start, const Point2& base_velocity, uint32_t kind,
                     int32_t look, float angle, float speed);

// The grid push of a shot, for the world's frame copy (world_sources_fill.h). `bullet` must be a
// Bullet: every member of the bullet list is read as one.
float bullet_grid_push_radius(const GameObject& bullet);

}  // namespace title
