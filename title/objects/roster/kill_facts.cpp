/*
 * Answers single questions about an object known only as a GameObject, by casting it to its
 * concrete class and reading one field. The static_cast checks nothing at run time, so the caller
 * must already know the object's class; a wrong one is undefined behaviour.
 */
#include "objects/kill_facts.h"

#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/enemies/tail_segment.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/gate_post.h"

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

// The argument is the bullet, not the post: the bounce count is kept on the shot.
int32_t kill_fact_gate_charge(const GameObject& bullet) {
  return static_cast<const Bullet&>(bullet).gate_bounces;
}

int32_t kill_fact_blast_kind(const GameObject& blast) {
  return static_cast<int32_t>(static_cast<const Blast&>(blast).kind);
}

uint8_t kill_fact_wanderer_variant(const GameObject& wanderer) {
  return static_cast<const Wanderer&>(wanderer).wanderer_variant;
}

}  // namespace title
