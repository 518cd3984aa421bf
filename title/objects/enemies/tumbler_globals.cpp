// The Tumbler's registry rows, at their places in the construction sequence (a float row no
// routine reads keeps its place too).
#include "foundation/global_families.h"
#include "objects/enemies/tumbler.h"

namespace title {

TunableVec4 tumbler_colour;
TunableFloat tumbler_spare;
TunableFloat tumbler_step_interval;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    {92, [] { global_vec4_tunable(tumbler_colour, "tumbler_colour", 1.0f, 0.3f, 0.75f, 1.0f); }},
    {93, [] { global_float_tunable(tumbler_spare, "tumbler_spare", 0.5f, 0.0f, 5.0f); }},
    // A step shorter than a few frames would roll in place; longer than 10 s it hardly moves.
    {94, [] {
       global_float_tunable(tumbler_step_interval, "tumbler_step_interval", 1.0f, 0.05f, 10.0f);
     }},
};

}  // namespace

InitializerBlock tumbler_initializers() { return kInitializers; }

}  // namespace title
