/*
 * Copies selected object lists into fixed arrays of plain samples, so readers need no access to
 * the objects themselves. Each list goes through copy_list, which returns the number of entries
 * written; entries beyond that count keep their old contents and must not be read.
 */
#include "objects/roster/world_sources_fill.h"

#include "objects/player/bullet.h"
#include "objects/enemies/attractor.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"

namespace title {

namespace {

template <int32_t kCapacity, typename Fill>
int32_t copy_list(ObjectListIndex list, Fill fill) {
  int32_t count = 0;
  ObjectList& sentinel = object_lists[list];
  // The sentinel has no owner, which ends the walk. Objects beyond kCapacity are silently left
  // out, so the array cannot overflow.
  for (ListNode* node = sentinel.next; node->owner != nullptr && count < kCapacity;
       node = node->next) {
    fill(*node->owner, count++);
  }
  return count;
}

ObjectSample sample_of(const GameObject& o, float radius) {
  return {o.position.x, o.position.y, radius, o.flags};
}

}  // namespace

void world_sources_collect(WorldSources& s) {
  s.attractor_count = copy_list<kAttractorSamples>(kListAttractors, [&](GameObject& o, int32_t i) {
    attractor_sample_read(o, s.attractors[i]);
  });
  s.player_count = copy_list<kPlayerSamples>(
      kListPlayers, [&](GameObject& o, int32_t i) { s.players[i] = sample_of(o, o.radius); });
  s.blast_count = copy_list<kBlastSamples>(
      kListBlasts, [&](GameObject& o, int32_t i) { s.blasts[i] = sample_of(o, o.radius); });
  s.zone_count = copy_list<kZoneSamples>(
      kListCaptureZones, [&](GameObject& o, int32_t i) { s.zones[i] = sample_of(o, o.radius); });
  // Bullets alone replace the object's own radius with bullet_grid_push_radius.
  s.bullet_count = copy_list<kBulletSamples>(kListBullets, [&](GameObject& o, int32_t i) {
    s.bullets[i] = sample_of(o, bullet_grid_push_radius(o));
  });
  s.marker_count = copy_list<kMarkerSamples>(
      kListKillMarkers, [&](GameObject& o, int32_t i) { s.markers[i] = sample_of(o, o.radius); });
}

}  // namespace title
