// The DividingPair's registry rows and its outline table, at their places in the construction
// sequence.
#include "foundation/global_families.h"
#include "objects/enemies/dividing_pair.h"

namespace title {

TunableFloat dividing_pair_divide_interval;
TunableInt dividing_pair_population_cap;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    // Pairs double every interval up to the cap; a near-zero interval would divide every frame.
    {76, [] {
       global_float_tunable(dividing_pair_divide_interval, "dividing_pair_divide_interval", 5.0f,
                            0.25f, 60.0f);
     }},
    // Each member costs an update and a separation search: the range keeps the count bounded.
    {77, [] {
       global_int_tunable(dividing_pair_population_cap, "dividing_pair_population_cap", 100, 0,
                          1000);
     }},
    {78, [] {
       for (Point2& p : dividing_pair_outline) p = Point2{0.0f, 0.0f};
     }},
};

}  // namespace

InitializerBlock dividing_pair_initializers() { return kInitializers; }

}  // namespace title
