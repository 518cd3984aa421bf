// The WallBouncer's registry rows and its outline table, at their places in the construction
// sequence.
#include "foundation/global_families.h"
#include "objects/enemies/wall_bouncer.h"

namespace title {

TunableVec4 wall_bouncer_colour;
TunableFloat wall_bouncer_thrust;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    {81, [] {
       global_vec4_tunable(wall_bouncer_colour, "wall_bouncer_colour", 0.3f, 1.0f, 0.45f, 1.0f);
     }},
    // 15 a frame settles at 135 units per second; 100 would cross the arena in a few frames.
    {82, [] {
       global_float_tunable(wall_bouncer_thrust, "wall_bouncer_thrust", 15.0f, 0.0f, 100.0f);
     }},
    {83, [] {
       for (Point2& p : wall_bouncer_outline) p = Point2{0.0f, 0.0f};
     }},
};

}  // namespace

InitializerBlock wall_bouncer_initializers() { return kInitializers; }

}  // namespace title
