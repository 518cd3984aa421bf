// The draw dispatch of world objects and the frame's walks over the object lists.
#include "objects/object_draw.h"

#include <cmath>

#include "objects/type_ids.h"
#include "objects/game_object.h"
#include "render/batch/wide_lines.h"

namespace title {

namespace {

// The type id alone picks the glow variant, for the plain outline and the appear rings alike.
void DrawOutline(const GameObject& o, const Point2& size, const Vec4& colour) {
  if (o.type_id == kTypePickup) {
    draw_segments_glow_b(o.position, o.angle, size, colour, o.outline, o.outline_count);
  } else {
    draw_segments_glow(o.position, o.angle, size, colour, o.outline, o.outline_count);
  }
}

// Walks a list from its first node, drawing every member that carries none of `skip`.
void DrawMembers(const ObjectList& list, uint32_t skip) {
  // The sentinel's null owner ends the walk; in an empty list it is its own next, so nothing is
  // drawn.
  for (const ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    n->prefetch_ahead();
    // A member is skipped when it has at least one of the bits, not only when it has them all.
    if ((n->owner->flags & skip) == 0) object_draw(*n->owner);
  }
}

}  // namespace

// At progress 0.5 the product is 1.5 and its remainder 0.5. Ring 0 then has q = 0.5, fade 0.5 and
// scale 0.5 * 1.5 + 0.5 = 1.25; ring 1 has q = 1.5 and scale 2.75. Both outputs are written even
// when the result is false.
bool object_appear_ring(float appear_progress, int32_t ring, float* fade, float* scale) {
  const auto q = static_cast<float>(
      std::fmod(static_cast<double>(appear_progress * appear_ring_rate), appear_ring_period) +
      static_cast<double>(static_cast<float>(ring)));
  *fade = q < 1.0f ? q : appear_ring_fold - q;
  *scale = std::fma(q, appear_ring_growth, appear_ring_base);
  // A fade exactly at the minimum is kept, and so is a NaN, since the comparison is negated.
  return !(*fade < appear_ring_min);
}

void object_draw(GameObject& o) {
  // The flags are read again after this call, so a change `pre_draw` makes to them decides which
  // branch follows.
  if (o.flags & kFlagPreDraw) o.pre_draw();
  if (o.flags & kFlagCustomDraw) {
    o.draw();
    return;
  }
  if ((o.flags & kFlagAppearing) && !(o.flags & kFlagNoAppearEffect)) {
    object_draw_appearing(o);
    return;
  }
  DrawOutline(o, o.size, o.colour);
}

void object_draw_appearing(GameObject& o) {
  for (int32_t i = 0; i < 2; ++i) {
    float fade = 0.0f;
    float s = 0.0f;
    // Goes on to the next ring instead of stopping: at progress 0.34 ring 0 has a fade of about
    // 0.02 and is left out, while ring 1 is still judged by itself.
    if (!object_appear_ring(o.appear_progress, i, &fade, &s)) continue;
    const Vec4 colour{o.colour.x, o.colour.y, o.colour.z, o.colour.w * fade};
    DrawOutline(o, {s * o.size.x, s * o.size.y}, colour);
  }
}

void object_list_draw(DrawList list) {
  switch (list) {
    case DrawList::kPowerUp: return DrawMembers(object_lists[kListPowerUps], kFlagDead);
    case DrawList::kEntity:
      return DrawMembers(object_lists[kListEntities], kFlagDead | kFlagPlayer);
    case DrawList::kBlast: return DrawMembers(object_lists[kListBlasts], kFlagDead);
    case DrawList::kBullet: return DrawMembers(object_lists[kListBullets], kFlagDead);
    case DrawList::kShapeGhost: return DrawMembers(object_lists[kListShapeGhosts], kFlagDead);
    case DrawList::kPlayer: return DrawMembers(object_lists[kListPlayers], kFlagDead);
    case DrawList::kPickup: return DrawMembers(object_lists[kListPickups], kFlagDead);
  }
}

void object_list_visit_all(void (*visit)(const ObjectRingInfo& info, void* context),
                           void* context) {
  const ObjectList& all = object_lists[kListAllObjects];
  for (const ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    const GameObject& o = *n->owner;
    const ObjectRingInfo info{o.position.x,
                              o.position.y,
                              o.velocity.x,
                              o.velocity.y,
                              o.radius,
                              static_cast<uint8_t>((o.flags & kFlagDead) != 0),
                              static_cast<uint8_t>(o.type_id == kTypeBullet)};
    // The next node is read after the visit, so the callback must not unlink this object: its node
    // would point to itself and the walk would never end.
    visit(info, context);
  }
}

void entity_noop_hook() {}

}  // namespace title
