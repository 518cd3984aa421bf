// The ProximityShell's registry rows and its ring's table, at their places in the construction
// sequence.
#include "foundation/global_families.h"
#include "objects/enemies/proximity_shell.h"

namespace title {

TunableFloat proximity_shell_close_distance;
TunableVec4 proximity_shell_colour;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    // Beyond a third of the arena a shell would stay closed whatever the player does.
    {130, [] {
       global_float_tunable(proximity_shell_close_distance, "proximity_shell_close_distance",
                            140.0f, 0.0f, 320.0f);
     }},
    {131, [] {
       global_vec4_tunable(proximity_shell_colour, "proximity_shell_colour", 0.35f, 0.6f, 1.0f,
                           1.0f);
     }},
    // Only the ring's points: the body's stay as the table holds them.
    {132, [] {
       for (int32_t i = kProximityShellBodyPoints; i < kProximityShellOutlinePoints; ++i) {
         proximity_shell_outline[i] = Point2{0.0f, 0.0f};
       }
     }},
};

}  // namespace

InitializerBlock proximity_shell_initializers() { return kInitializers; }

}  // namespace title
