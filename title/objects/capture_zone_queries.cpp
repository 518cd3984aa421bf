/*
 * Walks the CaptureZone list and takes each zone at its current radius, so a growing or shrinking
 * zone counts only as far as it reaches now. The containment test stops at the first overlap,
 * while the push adds up the effects of overlapping zones.
 */
#include "objects/capture_zone_queries.h"

#include <cmath>

#include "foundation/random.h"

namespace title {

int32_t capture_zone_contains(const Point2& point, float radius) {
  ObjectList& zones = object_lists[kListCaptureZones];
  for (ListNode* n = zones.next; n->owner != nullptr; n = n->next) {
    const GameObject& z = *n->owner;
    const auto s = static_cast<float>(static_cast<double>(z.radius) + static_cast<double>(radius));
    const float dx = point.x - z.position.x;
    const float dy = point.y - z.position.y;
    if (s * s > dx * dx + dy * dy) return 1;
  }
  return 0;
}

void capture_zone_push_out(GameObject& object, float strength) {
  ObjectList& zones = object_lists[kListCaptureZones];
  for (ListNode* n = zones.next; n->owner != nullptr; n = n->next) {
    const GameObject& z = *n->owner;
    const float r = z.radius + object.radius;
    const float dx = z.position.x - object.position.x;
    const float dy = z.position.y - object.position.y;
    const float d2 = dx * dx + dy * dy;
    // The negated test also skips a NaN distance.
    if (!(d2 < r * r)) continue;
    if (d2 < capture_zone_push_min_dist2) {
      Point2 kick;
      rng_point_in_square(kick, game_rng, 1.0f);
      object.velocity.x += kick.x;
      object.velocity.y += kick.y;
      continue;
    }
    const float d = std::sqrt(d2);
    // dx points from the object to the zone, so subtracting drives it outward. At distance 60 with
    // radii summing to 90 and strength 0.5, the velocity gains 15.
    object.velocity.x -= dx / d * (r - d) * strength;
    object.velocity.y -= dy / d * (r - d) * strength;
  }
}

}  // namespace title
