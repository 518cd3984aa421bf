// The wave-enemies scene's spawn helpers: each group of classes places its own kinds in the
// arena (appearing, as the spawn factory makes them). The scene calls every helper once per set.
#pragma once

#include <cstdint>

namespace title {
class TailLeader;
}

namespace harness {

// A TailLeader with its tail, two Splitters, three SpinHomers and three Dodgers
// (harness_wave_chasers.cpp).
void wave_spawn_chasers();
// The TailLeader the chasers' helper made last, or null once it is gone: the scene's script
// kills it at a fixed frame so the look check sees its tail die.
title::TailLeader* wave_tail_leader();

// The Attractor, a gate pair and two Tumblers (harness_wave_mass_gates.cpp), and their script on
// the scene's frame: the Attractor woken by a hit, later the gate swung onto the ship.
void wave_spawn_mass_and_gates();
void wave_mass_gates_step(int32_t scene_frame);

}  // namespace harness
