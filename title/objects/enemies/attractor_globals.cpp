// The Attractor's registry rows and its outline table, at their places in the construction
// sequence (two four-float rows no routine reads keep their places too).
#include "foundation/global_families.h"
#include "objects/enemies/attractor.h"

namespace title {

TunableInt attractor_start_mass;
TunableInt attractor_mass_limit;
TunableVec4 attractor_spare_colour_a;
TunableFloat attractor_glow_scale_passive;
TunableFloat attractor_glow_scale_active;
TunableVec4 attractor_spare_colour_b;

namespace {

// Glow half size per unit of radius: ranges wide enough to switch the glow off or flood it.
constexpr float kGlowScaleMax = 8.0f;

constexpr GlobalInitializer kInitializers[] = {
    {110, [] {
       global_int_tunable(attractor_start_mass, "attractor_start_mass", 6, 0, kAttractorMassMax);
     }},
    {111, [] {
       global_int_tunable(attractor_mass_limit, "attractor_mass_limit", 12, 0, kAttractorMassMax);
     }},
    {112, [] {
       global_vec4_tunable(attractor_spare_colour_a, "attractor_spare_colour_a", 1.0f, 0.5f, 0.2f,
                           1.0f);
     }},
    {113, [] {
       global_float_tunable(attractor_glow_scale_passive, "attractor_glow_scale_passive", 1.5f,
                            0.0f, kGlowScaleMax);
     }},
    {114, [] {
       global_float_tunable(attractor_glow_scale_active, "attractor_glow_scale_active", 2.5f,
                            0.0f, kGlowScaleMax);
     }},
    {115, [] {
       for (Point2& p : attractor_outline) p = Point2{0.0f, 0.0f};
     }},
    {116, [] {
       global_vec4_tunable(attractor_spare_colour_b, "attractor_spare_colour_b", 0.5f, 0.5f, 1.0f,
                           1.0f);
     }},
};

}  // namespace

InitializerBlock attractor_initializers() { return kInitializers; }

}  // namespace title
