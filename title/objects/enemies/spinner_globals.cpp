// The Spinner's registry rows, at their places in the construction sequence.
#include "foundation/global_families.h"
#include "objects/enemies/spinner.h"

namespace title {

TunableFloat spinner_spin_per_offset;
TunableFloat spinner_push_mode7;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    // Radians a frame per unit of off-centre factor; the spin damping turns it into about 33
    // times that in all.
    {117, [] {
       global_float_tunable(spinner_spin_per_offset, "spinner_spin_per_offset", 0.3f, 0.0f, 1.0f);
     }},
    {118, [] {
       global_float_tunable(spinner_push_mode7, "spinner_push_mode7", 0.1f, 0.0f, 1.0f);
     }},
};

}  // namespace

InitializerBlock spinner_initializers() { return kInitializers; }

}  // namespace title
