// The wave-enemies scene's spawn helpers: each group of classes places its own kinds in the
// arena (appearing, as the spawn factory makes them). The scene calls every helper once per set.
#pragma once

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

}  // namespace harness
