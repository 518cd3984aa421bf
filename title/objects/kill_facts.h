// The few fields of particular classes that the kill award, the drops and the ghosts read, each
// behind one routine so that the readers test a type id and never cast themselves. They are
// defined in objects/roster/kill_facts.cpp, above the classes, so the model includes none of them.
#pragma once

#include <cstdint>

#include "objects/game_object.h"

namespace title {

// An Attractor's swallowed count (type 3).
int32_t kill_fact_swallowed(const GameObject& attractor);
// A TailSegment's number along its tail (type 14).
int32_t kill_fact_segment_number(const GameObject& segment);
// Whether a GatePost leads its pair, and its partner (type 24; null when unpaired).
bool kill_fact_gate_leader(const GameObject& post);
GameObject* kill_fact_gate_partner(const GameObject& post);
// A Bullet's gate charge (type 5): above 0 after crossing a gate beam.
int32_t kill_fact_gate_charge(const GameObject& bullet);
// A Blast's kind (type 15): 0 bomb, 1 gate, 2 attractor.
int32_t kill_fact_blast_kind(const GameObject& blast);
// A Wanderer's variant byte (type 22).
uint8_t kill_fact_wanderer_variant(const GameObject& wanderer);

}  // namespace title
