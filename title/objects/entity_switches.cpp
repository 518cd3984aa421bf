#include "objects/entity_switches.h"

#include "foundation/global_families.h"

namespace title {

TunableFlag entity_shape_outlines;
TunableFlag enemies_frozen;
// Two registry rows between the switches that no routine reads; they keep their places in the
// construction sequence and show in the overlay like any tunable.
TunableFloat object_spare_a;
TunableFloat object_spare_b;

namespace {

void enemies_frozen_construct() { global_flag_tunable(enemies_frozen, "enemies_frozen", false); }
void object_spare_a_construct() {
  global_float_tunable(object_spare_a, "object_spare_a", 1.0f, 0.0f, 10.0f);
}
void object_spare_b_construct() {
  global_float_tunable(object_spare_b, "object_spare_b", 0.5f, 0.0f, 10.0f);
}
void entity_shape_outlines_construct() {
  global_flag_tunable(entity_shape_outlines, "entity_shape_outlines", true);
}

constexpr GlobalInitializer kInitializers[] = {
    {95, enemies_frozen_construct},
    {96, object_spare_a_construct},
    {97, object_spare_b_construct},
    {98, entity_shape_outlines_construct},
};

}  // namespace

InitializerBlock entity_switch_initializers() { return kInitializers; }

}  // namespace title
