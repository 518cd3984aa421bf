/*
 * Grows a circle of destruction and applies it as it grows. The constructor sweeps at the first
 * radius, then each `update` enlarges the circle and sweeps again through `blast_apply`, which
 * picks the sweep by kind. The last sweep is made at the maximum radius, and the update after it
 * queues the deletion. Building a blast therefore already has effects before the spawner gets its
 * pointer back.
 */
#include "objects/player/blast.h"

#include <algorithm>
#include <cmath>

#include "objects/type_ids.h"
#include "objects/world_alloc.h"
#include "render/batch/glow_lines.h"
#include "foundation/frame_clock.h"

namespace title {

int32_t blast_kills_this_frame = 0;
TunableVec4 blast_colour_bomb;
TunableVec4 blast_colour_other;

Blast::Blast(const Point2& centre, GameObject* owner, uint32_t kind_in, float max_radius_in,
             float growth_rate_in)
    : GameObject(centre, kTypeBlast), kind(kind_in), max_radius(max_radius_in),
      growth_rate(growth_rate_in) {
  list_node.append_to(object_lists[kListBlasts], this);
  target = owner;
  flags |= kFlagCustomDraw;
  blast_radius = std::min(growth_rate * frame_time, max_radius);
  // Must stay last: the sweep reads the kind, target and radius set above, and its kill messages
  // may build further blasts before this constructor returns.
  blast_apply(*this);
}

Blast::~Blast() { list_node.unlink(); }

void Blast::update() {
  if (blast_radius >= max_radius) {
    object_defer_delete(this);
    return;
  }
  blast_radius = std::min(blast_radius + growth_rate * frame_time, max_radius);
  blast_apply(*this);
}

void blast_apply(Blast& blast) {
  switch (blast.kind) {
    case kBlastBomb:
      blast_sweep_bomb({&blast, blast.target, kCauseBomb}, blast.position, blast.blast_radius);
      break;
    case kBlastGate:
      blast_sweep_gate({&blast, blast.target, kCauseChain}, blast.position, blast.blast_radius);
      break;
    case kBlastAttractor:
      blast_sweep_attractor({&blast, blast.target, kCauseChain}, blast.position,
                            blast.blast_radius);
      break;
    default:
      break;
  }
}

void Blast::draw() {
  const float* v = kind == kBlastBomb ? blast_colour_bomb.value : blast_colour_other.value;
  const Vec4 colour{v[0], v[1], v[2], v[3]};
  float ring[kBlastRings];
  for (int32_t i = 0; i < kBlastRings; ++i) {
    // Near the end the outer rings merge at the limit: a radius of 100 with a maximum of 110 gives
    // rings of 100, 106, 110 and 110.
    ring[i] = std::min(blast_radius * (1.0f + static_cast<float>(i) * blast_ring_spread),
                       max_radius);
  }
  for (int32_t k = 0; k < kBlastRingSegments; ++k) {
    const double a0 = static_cast<double>(k) * blast_ring_step;
    // Computed just as the next segment's a0 is, so neighbouring segments share their end points
    // exactly.
    const double a1 = static_cast<double>(k + 1) * blast_ring_step;
    const float c0 = static_cast<float>(std::cos(a0)), s0 = static_cast<float>(std::sin(a0));
    const float c1 = static_cast<float>(std::cos(a1)), s1 = static_cast<float>(std::sin(a1));
    for (int32_t i = 0; i < kBlastRings; ++i) {
      const Vec4 p0{position.x + ring[i] * c0, position.y + ring[i] * s0, 0.0f, 0.0f};
      const Vec4 p1{position.x + ring[i] * c1, position.y + ring[i] * s1, 0.0f, 0.0f};
      draw_glow_line(p0, p1, colour, blast_line_width);
    }
  }
}

Blast* blast_spawn(const Point2& centre, GameObject* owner, uint32_t kind, float max_radius,
                   float growth_rate) {
  return world_alloc<Blast>(centre, owner, kind, max_radius, growth_rate);
}

Blast* blast_spawn_last(const Point2& centre, GameObject* owner, uint32_t kind, float max_radius,
                        float growth_rate) {
  // Set before the build because the first sweep runs inside the constructor. When no other sweep
  // is running, the flag makes no difference and the sweep runs at once.
  blast_sweep_queue_next(true);
  Blast* blast = blast_spawn(centre, owner, kind, max_radius, growth_rate);
  blast_sweep_queue_next(false);  // a Blast that could not be had swept nothing
  return blast;
}

}  // namespace title
