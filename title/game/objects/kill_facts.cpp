#include "game/objects/kill_facts.h"

#include "game/actors/tail_segment.h"
#include "game/objects/attractor.h"
#include "game/objects/gate_post.h"

namespace title {

int32_t kill_fact_swallowed(const GameObject& attractor) {
  return static_cast<const Attractor&>(attractor).swallowed;
}

int32_t kill_fact_segment_number(const GameObject& segment) {
  return static_cast<const TailSegment&>(segment).number;
}

bool kill_fact_gate_leader(const GameObject& post) {
  return static_cast<const GatePost&>(post).is_leader != 0;
}

GameObject* kill_fact_gate_partner(const GameObject& post) {
  return static_cast<const GatePost&>(post).partner;
}

// The shots, blasts and wanderers are not built yet: until they are, no bullet is gate-charged,
// every blast counts as a bomb and every wanderer as the plain variant.
int32_t kill_fact_gate_charge(const GameObject& bullet) {
  (void)bullet;
  return 0;
}

int32_t kill_fact_blast_kind(const GameObject& blast) {
  (void)blast;
  return 0;
}

uint8_t kill_fact_wanderer_variant(const GameObject& wanderer) {
  (void)wanderer;
  return 0;
}

}  // namespace title
