// The chain: a stationary ChainRoot (type 30) that grows a chain of harmful ChainSegments
// (type 29) as a random walk, one segment per interval up to a cap. A hit on the root strips
// segments from the free end, and the root dies only when a hit leaves none; a short shield may
// follow each hit. A hit on a segment kills it and every segment after it. Segments whose root is
// gone or dead kill themselves. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* chain_root_shape_name = "ChainRoot";
inline constexpr const char* chain_segment_shape_name = "ChainSegment";

class ChainSegment;

class ChainRoot : public Entity {
 public:
  // In the ChainRoot list, without segments, facing `heading`; harmful, appearing, not counted.
  ChainRoot(const Point2& position, float heading);
  // Releases its segments (each kills itself in its next update) and leaves the ChainRoot list.
  ~ChainRoot() override;

  void update() override;  // chain_root_update
  // Unless a projectile meets the shield: strips segments from the free end, dies when none is
  // left, and restarts the grow timer, the shield and the flash.
  void hit(const KillInfo& info) override;

  // The free end of the chain; null without segments.
  ChainSegment* last_segment() const;

  ListNode root_node;       // membership in the ChainRoot list
  ListNode segments;        // sentinel of the attached segments, oldest first
  float grow_timer = 0.0f;  // to the next growth step
  int32_t segment_count = 0;
  float shield_time = 0.0f;  // projectiles do nothing while it is above 0
  float flash = 0.0f;        // 1 after a hit, then decays
};

class ChainSegment : public Entity {
 public:
  // At the end of root's chain, facing `heading`; harmful, counted, no appear phase.
  ChainSegment(const Point2& position, ChainRoot& root, float heading);
  // Detaches from its root.
  ~ChainSegment() override;

  void update() override;  // chain_segment_update
  // Its own kill, or with chain_segment_hits_root the root's hit (nothing when detached).
  void hit(const KillInfo& info) override;
  // Unless chain_segment_hits_root: the segments after it die first, from the free end back;
  // then it detaches and dies. Every death of a cascade gets the same record.
  void kill(const KillInfo& info) override;

  ListNode segment_node;      // membership in its root's chain; self-linked when detached
  ChainRoot* root = nullptr;  // null once detached
};

// The spawn factory's constructor; null when none can be made.
GameObject* chain_root_construct(const Point2& position, float heading);
// Takes a segment out of its root's chain (the root's count drops by one); nothing when detached.
void chain_segment_detach(ChainSegment& s);
// The colour both classes show for a root's flash.
Vec4 chain_flash_colour(float flash);

extern TunableFloat chain_turn_spread;
extern TunableFloat chain_grow_interval;
extern TunableFloat chain_regrow_delay;
extern TunableInt chain_shield_frames;
extern TunableInt chain_max_segments;
extern TunableInt chain_segments_per_hit;
extern TunableFlag chain_segment_hits_root;
// The rows above, at their places in the construction sequence.
InitializerBlock chain_initializers();

inline constexpr float chain_root_radius = 14.0f;
// Also how far a new segment's centre lies beyond the end of the previous link.
inline constexpr float chain_segment_radius = 10.0f;
// The size pair of a segment: its outline table already holds the segment's length and width.
inline constexpr float chain_segment_width = 1.0f;
inline constexpr float chain_segment_length = 1.0f;
inline constexpr float chain_green = 0.2f;
inline constexpr float chain_blue = 0.4f;
inline constexpr float chain_flash_green = 0.8f;
inline constexpr float chain_flash_decay = 3.0f;  // per second: a flash lasts a third of one

// The fallback outlines, four segments each: the root a square, a segment a diamond along its
// heading.
inline constexpr int32_t kChainOutlinePoints = 8;
extern const Point2 chain_root_outline[kChainOutlinePoints];
extern const Point2 chain_segment_outline[kChainOutlinePoints];

}  // namespace title
