/*
 * Keeps a growing chain on a stationary root and takes it apart again when hit. The root's update
 * appends segments through Grow, and a segment's constructor links it at the tail of the root's
 * list and raises the count. chain_segment_detach undoes both together, and Die calls it before
 * the kill handling, so loops that ask for the last segment always move on. Segments copy the
 * root's flash into their colour and kill themselves once the root is dead or has released them.
 */
#include "objects/enemies/chain.h"

#include <cmath>

#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace title {

static_assert(chain_root_radius <= entity_radius_bound);
static_assert(chain_segment_radius <= entity_radius_bound);

// Points are read in pairs, one edge per pair, so each corner appears twice: as the end of one
// edge and the start of the next.
const Point2 chain_root_outline[kChainOutlinePoints] = {
    {-10.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f},
    {10.0f, 10.0f},   {-10.0f, 10.0f}, {-10.0f, 10.0f}, {-10.0f, -10.0f},
};
const Point2 chain_segment_outline[kChainOutlinePoints] = {
    {-10.0f, 0.0f}, {0.0f, -5.0f}, {0.0f, -5.0f}, {10.0f, 0.0f},
    {10.0f, 0.0f},  {0.0f, 5.0f},  {0.0f, 5.0f},  {-10.0f, 0.0f},
};

namespace {

constexpr uint32_t kChainFlags = kFlagHarmful | kFlagFieldExempt | kFlagNeverSwallowed |
                                 kFlagNoWallTest;

Point2 Along(float angle, float length) {
  const auto a = static_cast<double>(angle);
  return {length * static_cast<float>(std::cos(a)), length * static_cast<float>(std::sin(a))};
}

// Places the new centre one radius of the last link along that link's heading, then one segment
// radius along the new heading. With no turn, a root at the origin facing 0 gives x = 14 + 10 = 24
// for the first segment and 24 + 10 + 10 = 44 for the second. The allocation result is not needed,
// because the constructor does the linking and counting.
void Grow(ChainRoot& root) {
  const Entity* last = root.last_segment();
  if (last == nullptr) last = &root;
  const float h = last->angle + rng_float_signed(game_rng, tunable_read(chain_turn_spread));
  const Point2 reach = Along(last->angle, last->radius);
  const Point2 step = Along(h, chain_segment_radius);
  const Point2 p{last->position.x + reach.x + step.x, last->position.y + reach.y + step.y};
  world_alloc<ChainSegment>(p, root, h);
}

// Detaches the segment and hands it to the kill handling.
void Die(ChainSegment& s, const KillInfo& info) {
  chain_segment_detach(s);
  enemy_kill(&s, info, 0);
}

}  // namespace

// At flash 0 this is (1, 0.2, 0.4); at flash 1 it is (2, 1, 0.8).
Vec4 chain_flash_colour(float flash) {
  return {1.0f + flash, chain_green + flash * chain_flash_green, chain_blue * (1.0f + flash),
          1.0f};
}

ChainRoot::ChainRoot(const Point2& position_in, float heading)
    : Entity(position_in, kTypeChainRoot, chain_root_shape_name) {
  root_node.append_to(object_lists[kListChainRoots], this);
  // The null owner marks the sentinel: on an empty chain last_segment() reads it and so returns
  // null.
  segments.owner = nullptr;
  segments.self_link();
  flags |= kChainFlags | kFlagAppearing | kFlagNoParticleHash;
  colour = chain_flash_colour(0.0f);
  size = {1.0f, 1.0f};
  radius = chain_root_radius;
  outline_count = kChainOutlinePoints;
  outline = chain_root_outline;
  angle = heading;
}

ChainRoot::~ChainRoot() {
  // The released segments outlive the root and kill themselves in their next update; the count
  // stays as it was, since the root is going away.
  while (segments.prev != &segments) {
    auto* s = static_cast<ChainSegment*>(segments.prev->owner);
    s->segment_node.unlink();
    s->root = nullptr;
  }
  segments.unlink();
  root_node.unlink();
}

ChainSegment* ChainRoot::last_segment() const {
  return static_cast<ChainSegment*>(segments.prev->owner);
}

void ChainRoot::update() {
  if (shield_time > 0.0f) shield_time -= frame_time;
  flash -= frame_time * chain_flash_decay;
  if (flash < 0.0f) flash = 0.0f;
  grow_timer -= frame_time;
  // The timer starts at 0, so the first update already grows a segment. It restarts even when the
  // chain is at its cap, and it is set rather than added to, so a long frame still grows only one.
  if (grow_timer <= 0.0f) {
    if (segment_count < tunable_read(chain_max_segments)) Grow(*this);
    grow_timer = tunable_read(chain_grow_interval);
  }
  velocity = {0.0f, 0.0f};
  colour = chain_flash_colour(flash);
}

void ChainRoot::hit(const KillInfo& info) {
  // The shield stops projectiles only; any other cause still strips segments.
  if (shield_time > 0.0f && info.cause == kCauseProjectile) return;
  for (int32_t i = 0; i < tunable_read(chain_segments_per_hit); ++i) {
    // The end is looked up again on each pass because the kill detaches it; once the chain is
    // empty the remaining passes do nothing.
    if (ChainSegment* end = last_segment()) end->kill(info);
  }
  // Tested after the stripping, so the hit that removes the last segment also kills the root.
  if (segment_count <= 0) kill(info);
  grow_timer = tunable_read(chain_regrow_delay);
  shield_time = static_cast<float>(tunable_read(chain_shield_frames)) * frame_time;
  flash = 1.0f;
}

ChainSegment::ChainSegment(const Point2& position_in, ChainRoot& root_in, float heading)
    : Entity(position_in, kTypeChainSegment, chain_segment_shape_name) {
  segment_node.append_to(root_in.segments, this);
  root = &root_in;
  flags |= kChainFlags;
  colour = chain_flash_colour(0.0f);
  size = {chain_segment_width, chain_segment_length};
  radius = chain_segment_radius;
  outline_count = kChainOutlinePoints;
  outline = chain_segment_outline;
  angle = heading;
  root_in.segment_count += 1;
  object_mark_counted(*this);
}

ChainSegment::~ChainSegment() {
  // Does nothing when a kill or the root's destructor has already detached the segment, so the
  // count drops once per segment.
  chain_segment_detach(*this);
  segment_node.unlink();
}

void chain_segment_detach(ChainSegment& s) {
  if (s.root == nullptr) return;
  s.root->segment_count -= 1;
  s.segment_node.unlink();
  s.root = nullptr;
}

void ChainSegment::update() {
  if (root != nullptr && !root->dead()) {
    velocity = {0.0f, 0.0f};
    colour = chain_flash_colour(root->flash);
    return;
  }
  // If the root is dead but still attached, this kill can take the later segments along; after a
  // release it takes this segment alone.
  kill(KillInfo{this, this, kCauseSwept});
}

void ChainSegment::hit(const KillInfo& info) {
  if (chain_segment_hits_root.value != 0) {
    // The root strips its segments with kill, not hit, so this cannot loop back here.
    if (root != nullptr) root->hit(info);
    return;
  }
  kill(info);
}

void ChainSegment::kill(const KillInfo& info) {
  if (chain_segment_hits_root.value == 0) {
    // The later segments die first, from the free end back. A loop rather than each segment
    // killing its successor, so a long chain never nests one call per segment.
    while (root != nullptr && segment_node.next != &root->segments) {
      // In a chain A, B, C, D, a kill on B takes D, then C, and leaves the loop with B last.
      Die(*root->last_segment(), info);
    }
  }
  Die(*this, info);
}

GameObject* chain_root_construct(const Point2& position, float heading) {
  return world_alloc<ChainRoot>(position, heading);
}

}  // namespace title
