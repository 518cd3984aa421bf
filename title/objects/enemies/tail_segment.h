// TailSegment: one link of a TailLeader's tail (type 14). While attached it follows the link
// ahead of it (or the head), hurts a player who touches it and only flashes when shot (cue 79);
// killing it any other way kills its head. Once released it is harmless, coasts and kills itself
// when its timer runs out, dropping pickups when the head's death was credited. Destroying an
// attached segment releases the whole tail; destroying any segment cuts the chain at it.
// Main thread only.
#pragma once

#include <cstdint>

#include "objects/enemies/enemy_frame.h"
#include "world/grid_model.h"  // kFlagNoGridForce: odd segments leave the grid alone

namespace title {

class TailSegment : public Entity {
 public:
  // At `position` following `head` (its target), linked behind `previous` (the segment made
  // before it, whose `followed` becomes this; null for the first). `number` is its creation index
  // along the tail (0 at the tail end), which decides its pickup drop.
  TailSegment(const Point2& position, GameObject* head, TailSegment* previous, float width,
              float brightness, float release_delay, float angle, float radius_factor,
              int32_t number);
  // Releases the tail uncredited when its head still holds it, cuts the chain at this segment
  // and leaves the TailSegment list.
  ~TailSegment() override;

  void draw() override;
  void update() override;
  void wall_contact(const Point2& normal) override;
  // Scaled across its length by the width, turned by the angle, moved to the position.
  bool build_transform(Mat4& out) override;
  int32_t kill_fact_segment_number() const override { return number; }
  // A shot flashes it (cue 79); any other cause kills it.
  void hit(const KillInfo& info) override;
  // Kills a live head first (which releases the tail), then the burst, the drops of a credited
  // release, the debris and the deferred deletion. No score, no cue of its own.
  void kill(const KillInfo& info) override;

  ListNode segment_node;         // membership in the TailSegment list
  float release_timer;           // seconds left once released
  float flash = 0.0f;            // 1 after a shot, fading
  float brightness;              // factor on its colour's red, green and blue
  bool credited_release = false;
  TailSegment* followed = nullptr;  // one nearer the head; null right behind the head
  TailSegment* follower;            // one nearer the tail end; null at the tail end
  int32_t number;                   // creation index along its tail
};

inline constexpr const char* kTailSegmentShapeName = "TailSegment";
inline constexpr int32_t kTailSegmentOutlinePoints = 6;
extern const Point2 tail_segment_outline[kTailSegmentOutlinePoints];

extern TunableVec4 tail_segment_colour;

inline constexpr uint32_t kFlagNotSwallowed = 0x2000;   // an Attractor leaves it whole
inline constexpr int32_t kTailBurstCount = 40;

inline constexpr float tail_segment_size = 1.0f;
inline constexpr float tail_segment_radius_scale = 9.0f;
inline constexpr float tail_segment_min_radius = 3.0f;
// The flash's colour at its peak, and how much it fades per update (also the share of the
// followed link's velocity a segment takes on each update).
inline constexpr float tail_flash_red = 1.0f;
inline constexpr float tail_flash_green = 1.0f;
inline constexpr float tail_flash_blue = 1.0f;
inline constexpr float tail_flash_step = 0.1f;
// Keeps the follow distance above zero; the pull acts only beyond a distance of 1.
inline constexpr float tail_follow_epsilon = 1.0e-3f;
// The pull factor is distance x gain, held to [low, high] beyond the two limits.
inline constexpr float tail_follow_gain = 0.125f;
inline constexpr float tail_pull_low_limit = 0.25f;
inline constexpr float tail_pull_high_limit = 2.0f;
inline constexpr double tail_pull_low = 0.0;
inline constexpr double tail_pull_high = 2.0;
inline constexpr float tail_burst_speed = 6.0f;
// A killer nearer than this gives no direction: the debris starts at the killer.
inline constexpr float tail_debris_near = 0.06f;
inline constexpr float tail_debris_offset = 1.0f;
// A timed self-kill throws its debris slower.
inline constexpr float tail_debris_self_speed = 0.5f;

static_assert(tail_flash_step > 0.0f && tail_flash_step <= 1.0f);
static_assert(tail_pull_low_limit < tail_pull_high_limit);
static_assert(tail_segment_min_radius > 0.0f);

}  // namespace title
