/*
 * Turns an object, and what belongs with it, into short-lived ghosts. shape_ghost_replace_object
 * picks the group by type, and each member goes through GhostAndRemove, which builds the ghost
 * before it queues the original for deletion. A ghost copies what it needs at construction and
 * keeps no pointer to its source, so it can outlive it. After that, update fades the colour and
 * switches the outline pointer on and off, and draw shows the saved edges only while that pointer
 * is set.
 */
#include "objects/enemies/shape_ghost.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/datamodule/data_schema.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/child_spawner.h"
#include "objects/entity.h"
#include "objects/entity_shape.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_memory.h"
#include "objects/world_alloc.h"
#include "render/batch/shape_draw.h"
#include "foundation/frame_clock.h"
#include "foundation/mat4.h"

namespace title {

namespace {

constexpr Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// A private copy of n points; null when the memory cannot be had.
// The copy's block is recycled object memory (object_memory.h), as the ghost's own is: a ghost
// per kill costs no heap call in a steady game.
Point2* CopyPoints(const Point2* points, int32_t n) {
  if (world_alloc_take_failure()) return nullptr;
  auto* copy = static_cast<Point2*>(object_memory_take(sizeof(Point2) * static_cast<size_t>(n)));
  // The block is raw memory, so the points are constructed in it rather than assigned.
  if (copy != nullptr) std::uninitialized_copy(points, points + n, copy);
  return copy;
}

// Makes a ghost of the object (skipped when no memory can be had) and queues the object.
void GhostAndRemove(GameObject& o, const Vec4& tint) {
  // Deletion is only queued, so callers may still read the object and walk on from its list node
  // after this returns.
  world_alloc<ShapeGhost>(o, tint);
  object_defer_delete(&o);
}

// Segments are found by their target pointer, and the walk ends at the list head, whose owner is
// null. The leader's ghost is white, while each segment's keeps that segment's own colour.
void ReplaceTail(GameObject& leader) {
  GhostAndRemove(leader, kWhite);
  ObjectList& segments = object_lists[kListTailSegments];
  for (ListNode* n = segments.next; n->owner != nullptr; n = n->next) {
    if (n->owner->target == &leader) GhostAndRemove(*n->owner, n->owner->colour);
  }
}

void ReplaceBrood(GameObject& spawner) {
  ObjectList& entities = object_lists[kListEntities];
  for (ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    // Dead entities are passed over because they need neither a ghost nor a second removal.
    if (!n->owner->dead() && n->owner->target == &spawner) GhostAndRemove(*n->owner, kWhite);
  }
  GhostAndRemove(spawner, kWhite);
}

void ReplaceGatePair(GameObject& post) {
  GhostAndRemove(post, kWhite);
  GameObject* partner = post.kill_fact_gate_partner();
  if (partner == nullptr) return;
  GhostAndRemove(*partner, kWhite);
  // The beam needs both ends, so a post without a partner leaves only its own ghost. Both posts
  // are queued by now, but their positions can still be read.
  world_alloc<ShapeGhost>(post.position, partner->position, shape_ghost_beam_colour);
}

}  // namespace

ShapeGhost::ShapeGhost(GameObject& source, const Vec4& tint_in)
    : GameObject(source.position, kTypeShapeGhost),
      tint(tint_in),
      edge_data(default_handle()),
      transform(mat4_identity()) {
  class_node.append_to(object_lists[kListShapeGhosts], this);
  flags |= kFlagNoPlayerContact | kFlagPushExempt;
  angle = source.angle;
  size = source.size;
  // start_colour stays fixed: update scales from it each time, so the fade does not compound.
  colour = start_colour = source.colour;
  radius = 0.0f;
  source_type = source.type_id;
  if (source.outline_count > 0 && source.outline != nullptr) {
    saved_outline = CopyPoints(source.outline, source.outline_count);
    // The count is set only with a successful copy, since the destructor derives the block's size
    // from it.
    if (saved_outline != nullptr) saved_outline_count = source.outline_count;
  }
  if ((source.flags & kFlagEntity) != 0) {
    auto& entity = static_cast<Entity&>(source);
    if (const ShapeRef* shape = entity.shape_record()) {
      // The transform is taken now because the source will be gone when the ghost draws. If the
      // edge data does not resolve, the custom draw flag stays off and the outline copy is what
      // can be shown.
      edge_data = shape->shape;
      entity_shape_transform(transform, entity);
      if (edge_data.resolve() != nullptr) flags |= kFlagCustomDraw;
    }
  }
}

ShapeGhost::ShapeGhost(const Point2& a, const Point2& b, const Vec4& colour_in)
    : GameObject({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, kTypeShapeGhost),
      edge_data(default_handle()),
      transform(mat4_identity()) {
  class_node.append_to(object_lists[kListShapeGhosts], this);
  flags |= kFlagNoPlayerContact | kFlagPushExempt;
  colour = start_colour = colour_in;
  // The ends are stored relative to the midpoint, which is the ghost's position: a = (10, 0) and b
  // = (30, 0) give position (20, 0) and ends (-10, 0) and (10, 0).
  const Point2 ends[2] = {{a.x - position.x, a.y - position.y}, {b.x - position.x, b.y - position.y}};
  saved_outline = CopyPoints(ends, 2);
  if (saved_outline != nullptr) saved_outline_count = 2;
}

ShapeGhost::~ShapeGhost() {
  object_memory_give(saved_outline, sizeof(Point2) * static_cast<size_t>(saved_outline_count));
  class_node.unlink();
}

void ShapeGhost::update() {
  life -= frame_time;
  if (life <= 0.0f) object_defer_delete(this);
  // A life of 0.75 gives 1.5, clamped to full colour, and 0.25 gives half. Once life has run out
  // the clamp holds it at 0, as the rest of this update still runs.
  const float f = std::clamp(life * shape_ghost_fade_rate, 0.0f, 1.0f);
  colour = {start_colour.x * f, start_colour.y * f, start_colour.z * f, start_colour.w};
  if (++blink_counter == kShapeGhostBlinkUpdates) {
    blink_counter = 0;
    // The outline pointer is itself the flicker's state. If the copy failed, both branches leave
    // it null and the ghost stays hidden.
    if (outline != nullptr) {
      outline = nullptr;
      outline_count = 0;
    } else {
      outline = saved_outline;
      outline_count = saved_outline_count;
    }
  }
}

void ShapeGhost::draw() {
  // The outline only gates the drawing here. The edges come from edge_data, in a tint that does
  // not fade.
  if (outline == nullptr) return;
  const auto* edges = edge_data.resolve_as<const Shape>();
  draw_shape_edges(transform, edges, tint, 0);
  if (source_type == kTypeCharger) draw_shape_edges(transform, edges, tint, 1);
}

void shape_ghost_replace_object(GameObject* object) {
  if (object == nullptr) return;
  // A case that returns has dealt with its whole group. One that breaks falls through to the end,
  // where the object alone gets a white ghost.
  switch (object->type_id) {
    case kTypeAttractor: {
      const float k = shape_ghost_attractor_tint;
      const Vec4& c = object->colour;
      GhostAndRemove(*object, {c.x * k, c.y * k, c.z * k, c.w * k});
      return;
    }
    case kTypeTailLeader:
    case kTypeTailSegment: {
      // Whichever part of the tail is passed in, the work starts from the leader, so the whole
      // tail goes.
      GameObject* leader = object->type_id == kTypeTailLeader ? object : object->target;
      // A segment whose leader is gone is ghosted alone, like any other killer.
      if (leader == nullptr) break;
      ReplaceTail(*leader);
      return;
    }
    case kTypeChildSpawner:
    case kTypeSpawnedChild:
      if (object->target == nullptr) break;
      ReplaceBrood(*object->target);
      return;
    case kTypeGatePost:
      ReplaceGatePair(*object);
      return;
    default:
      break;
  }
  GhostAndRemove(*object, kWhite);
}

}  // namespace title
