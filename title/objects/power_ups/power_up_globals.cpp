// The PowerUp's registry rows: its reach tunable and the command that drops one, at their places
// in the construction sequence.
#include "foundation/global_families.h"
#include "objects/power_ups/power_up.h"

namespace title {

TunableFloat power_up_attract_range;
CommandEntry power_up_spawn_command;

namespace {

// Beyond a few hundred units every PowerUp would home on someone at once.
constexpr float kAttractRangeMax = 400.0f;

constexpr GlobalInitializer kInitializers[] = {
    {124, [] {
       global_float_tunable(power_up_attract_range, "power_up_attract_range", 60.0f, 0.0f,
                            kAttractRangeMax);
     }},
    {125, [] {
       global_command_entry(power_up_spawn_command, "power_up_spawn", power_up_spawn, 0);
     }},
};

}  // namespace

InitializerBlock power_up_initializers() { return kInitializers; }

}  // namespace title
