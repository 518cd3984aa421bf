// CaptureZone (type 28): a circular zone of game mode 5. It grows to its full radius; the first
// live player to touch it captures it for that player's side. A captured zone holds for a time,
// turns to a warning colour for its last second, then makes its successor somewhere else and
// shrinks away. While zones exist they may push other entities out of their circles. The queries
// other code asks of the zones are in capture_zone_queries.h. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/type_ids.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* capture_zone_shape_name = "CaptureZone";

enum ZoneState : int32_t {
  kZoneNeutral = 0,
  kZoneCaptured = 1,
  kZoneExpiring = 2,
  kZoneShrinking = 3,
};

class CaptureZone : public Entity {
 public:
  // In the CaptureZone list, neutral, at radius 1; no player contact, not harmful, not counted,
  // never appearing. Plays cue 54.
  explicit CaptureZone(const Point2& position);
  // Leaves the CaptureZone list.
  ~CaptureZone() override;

  // The shape's edges in the zone's colour.
  void draw() override;
  void update() override;
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;
  // Scaled by the size (the radius), so the unit-circle shape is drawn at the zone's extent.
  bool build_transform(Mat4& out) override;
  // Removes the zone quietly: no effects, award, pickups, cue or successor.
  void kill(const KillInfo& info) override;

  ListNode class_node;            // membership in the CaptureZone list
  int32_t zone_state = kZoneNeutral;
  float hold_timer;               // seconds left of the captured phase
};

// Pushes every live non-player entity overlapping the zone onto its rim (position only).
void capture_zone_push_entities(CaptureZone& zone);

extern TunableFloat capture_zone_hold_time;
extern TunableFloat capture_zone_radius;
extern TunableFlag capture_zone_pushes_entities;
extern TunableInt capture_zone_spare;
// The rows above and the outline table, at their places in the construction sequence.
InitializerBlock capture_zone_initializers();

// The neutral blue, and the per-frame share of each colour blend.
inline constexpr float capture_zone_tint = 0.1f;
inline constexpr float capture_zone_shrink_rate = 1.0f;  // radii a second
inline constexpr float capture_zone_push_margin = 64.0f;
inline constexpr float capture_zone_lead_time = 1.0f;  // seconds the players' paths are foreseen
inline constexpr float capture_zone_player_clearance = 1.5f;  // in zone radii
inline constexpr float capture_zone_zone_clearance = 2.5f;    // in zone radii
inline constexpr float capture_zone_outline_turn = 2.0f * std::numbers::pi_v<float>;
inline constexpr float capture_zone_outline_fraction = 1.0f / 64.0f;
// Candidates a new position is drawn from, and obstacles it keeps clear of.
inline constexpr int32_t kZonePickTries = 32;
inline constexpr int32_t kZoneObstacleLimit = 10;

// The shared fallback outline: a unit circle of 64 segments, drawn at the zone's size.
inline constexpr int32_t kCaptureZoneOutlinePoints = 128;
extern Point2 capture_zone_outline[kCaptureZoneOutlinePoints];
extern uint8_t capture_zone_outline_built;

}  // namespace title
