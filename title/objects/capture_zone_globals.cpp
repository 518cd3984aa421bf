// The CaptureZone's registry rows and its outline table, at their places in the construction
// sequence (an int row no routine reads keeps its place too).
#include "foundation/global_families.h"
#include "objects/capture_zone.h"

namespace title {

TunableFloat capture_zone_hold_time;
TunableFloat capture_zone_radius;
TunableFlag capture_zone_pushes_entities;
TunableInt capture_zone_spare;

namespace {

constexpr GlobalInitializer kInitializers[] = {
    {119, [] {
       global_float_tunable(capture_zone_hold_time, "capture_zone_hold_time", 10.0f, 0.0f, 60.0f);
     }},
    // The push walks the grid square of radius plus margin: far below the grid's 1024-unit wrap.
    {120, [] {
       global_float_tunable(capture_zone_radius, "capture_zone_radius", 80.0f, 10.0f, 200.0f);
     }},
    {121, [] {
       global_flag_tunable(capture_zone_pushes_entities, "capture_zone_pushes_entities", true);
     }},
    {122, [] { global_int_tunable(capture_zone_spare, "capture_zone_spare", 12, 4, 100); }},
    {123, [] {
       for (Point2& p : capture_zone_outline) p = Point2{0.0f, 0.0f};
     }},
};

}  // namespace

InitializerBlock capture_zone_initializers() { return kInitializers; }

}  // namespace title
