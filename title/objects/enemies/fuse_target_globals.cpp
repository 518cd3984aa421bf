// The FuseTarget's registry rows, at their places in the construction sequence.
#include "foundation/global_families.h"
#include "objects/enemies/fuse_target.h"

namespace title {

TunableVec4 fuse_target_colour;
TunableFloat fuse_target_fuse_duration;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    {79, [] {
       global_vec4_tunable(fuse_target_colour, "fuse_target_colour", 1.0f, 0.55f, 0.15f, 1.0f);
     }},
    {80, [] {
       global_float_tunable(fuse_target_fuse_duration, "fuse_target_fuse_duration", 3.0f,
                            fuse_target_fuse_min, 30.0f);
     }},
};

}  // namespace

InitializerBlock fuse_target_initializers() { return kInitializers; }

}  // namespace title
