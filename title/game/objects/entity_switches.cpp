/*
 * Defines two tunable switches and the table of routines that register them by name with their
 * defaults: enemies_frozen starts off and entity_shape_outlines starts on.
 */
#include "game/objects/entity_switches.h"

#include "foundation/global_families.h"

namespace title {

TunableFlag entity_shape_outlines;
TunableFlag enemies_frozen;

namespace {

void enemies_frozen_construct() { global_flag_tunable(enemies_frozen, "enemies_frozen", false); }
void entity_shape_outlines_construct() {
  global_flag_tunable(entity_shape_outlines, "entity_shape_outlines", true);
}

constexpr GlobalInitializer kInitializers[] = {
    {95, enemies_frozen_construct},
    {98, entity_shape_outlines_construct},
};

}  // namespace

InitializerBlock entity_switch_initializers() { return kInitializers; }

}  // namespace title
