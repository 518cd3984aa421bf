// The chain's registry rows, at their places in the construction sequence.
#include "foundation/global_families.h"
#include "objects/enemies/chain.h"

namespace title {

TunableFloat chain_turn_spread;
TunableFloat chain_grow_interval;
TunableFloat chain_regrow_delay;
TunableInt chain_shield_frames;
TunableInt chain_max_segments;
TunableInt chain_segments_per_hit;
TunableFlag chain_segment_hits_root;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    // Radians either way: beyond about one the walk folds back over itself.
    {85, [] { global_float_tunable(chain_turn_spread, "chain_turn_spread", 0.5f, 0.0f, 1.0f); }},
    // A zero interval would grow a segment every frame.
    {86, [] {
       global_float_tunable(chain_grow_interval, "chain_grow_interval", 0.6f, 0.05f, 10.0f);
     }},
    {87, [] {
       global_float_tunable(chain_regrow_delay, "chain_regrow_delay", 1.5f, 0.0f, 10.0f);
     }},
    {88, [] { global_int_tunable(chain_shield_frames, "chain_shield_frames", 0, 0, 10); }},
    // The chain is a list walked by hits and kills: the range keeps it short.
    {89, [] { global_int_tunable(chain_max_segments, "chain_max_segments", 12, 0, 20); }},
    {90, [] { global_int_tunable(chain_segments_per_hit, "chain_segments_per_hit", 1, 0, 5); }},
    {91, [] { global_flag_tunable(chain_segment_hits_root, "chain_segment_hits_root", false); }},
};

}  // namespace

InitializerBlock chain_initializers() { return kInitializers; }

}  // namespace title
