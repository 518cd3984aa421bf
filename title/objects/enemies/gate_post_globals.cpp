// The gate posts' and the gate crossing's registry rows, at their places in the construction
// sequence (a float row no routine reads keeps its place too).
#include "foundation/global_families.h"
#include "objects/enemies/gate_post.h"

namespace title {

TunableFloat gate_post_spin_speed;
TunableFloat gate_post_tether_length;
TunableFloat gate_post_damping;
TunableFloat gate_post_wander_step;
TunableFloat gate_post_wander_decay;
TunableVec4 gate_post_colour;
TunableVec4 gate_beam_colour;
TunableVec4 gate_beam_flash_colour;
TunableFloat gate_combo_window;
TunableFloat gate_post_spare;

namespace {

// The tether must leave the pair far shorter than the arena; the walk step and the turn stay
// small against the posts' speeds.
constexpr float kTetherMax = 400.0f;

constexpr GlobalInitializer kInitializers[] = {
    {100, [] {
       global_float_tunable(gate_post_spin_speed, "gate_post_spin_speed", 1.5f, 0.0f, 10.0f);
     }},
    {101, [] {
       global_float_tunable(gate_post_tether_length, "gate_post_tether_length", 110.0f, 0.0f,
                            kTetherMax);
     }},
    {102, [] {
       global_float_tunable(gate_post_damping, "gate_post_damping", 0.9f, 0.0f, 1.0f);
     }},
    {103, [] {
       global_float_tunable(gate_post_wander_step, "gate_post_wander_step", 1.5f, 0.0f, 20.0f);
     }},
    {104, [] {
       global_float_tunable(gate_post_wander_decay, "gate_post_wander_decay", 0.97f, 0.0f, 1.0f);
     }},
    {105, [] {
       global_vec4_tunable(gate_post_colour, "gate_post_colour", 1.0f, 0.85f, 0.2f, 1.0f);
     }},
    {106, [] {
       global_vec4_tunable(gate_beam_colour, "gate_beam_colour", 0.8f, 0.45f, 0.1f, 1.0f);
     }},
    {107, [] {
       global_vec4_tunable(gate_beam_flash_colour, "gate_beam_flash_colour", 1.0f, 1.0f, 1.0f,
                           1.0f);
     }},
    {108, [] {
       global_float_tunable(gate_combo_window, "gate_combo_window", 3.0f, 0.0f, 10.0f);
     }},
    {109, [] { global_float_tunable(gate_post_spare, "gate_post_spare", 1.0f, 0.0f, 1.0f); }},
};

}  // namespace

InitializerBlock gate_post_initializers() { return kInitializers; }

}  // namespace title
