// The pickups' tunables and their places in the construction sequence.
#include "foundation/global_families.h"
#include "objects/pickup.h"

namespace title {

// Defined without values here; each tunable gets its name and numbers from its construct function
// below.
TunableVec4 pickup_colour;
TunableVec4 pickup_glow_colour;
TunableFloat pickup_glow_size;
TunableFloat pickup_attract_range;

namespace {

void PickupColourConstruct() {
  global_vec4_tunable(pickup_colour, "pickup_colour", 0.35f, 1.0f, 0.45f, 1.0f);
}
void PickupGlowColourConstruct() {
  global_vec4_tunable(pickup_glow_colour, "pickup_glow_colour", 0.25f, 1.0f, 0.35f, 0.5f);
}
void PickupGlowSizeConstruct() {
  global_float_tunable(pickup_glow_size, "pickup_glow_size", 10.0f, 0.0f, 64.0f);
}
// At a range of 80, a pickup of radius 6 starts homing on a ship of radius 10 within 96 units, or
// 288 with the reach power-up.
void PickupAttractRangeConstruct() {
  global_float_tunable(pickup_attract_range, "pickup_attract_range", 80.0f, 0.0f, 400.0f);
}

// Static storage keeps this table alive for as long as a block refers to it.
constexpr GlobalInitializer kInitializers[] = {
    {126, PickupColourConstruct},
    {127, PickupGlowColourConstruct},
    {128, PickupGlowSizeConstruct},
    {129, PickupAttractRangeConstruct},
};

}  // namespace

InitializerBlock pickup_initializers() { return kInitializers; }

}  // namespace title
