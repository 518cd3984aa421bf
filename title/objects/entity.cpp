/*
 * Keeps an entity registered in the structures it shares with others, and supplies the default
 * reactions to being struck. The constructor links it into the entity list and the grid,
 * after_move refreshes its cell and draw flags, and the destructor undoes the links, the
 * references and the count. By default a hit passes to the virtual kill and from there to
 * enemy_kill, so a class that overrides kill alone also changes what a hit does.
 */
#include "objects/entity.h"

#include "foundation/datamodule/data_schema.h"
#include "objects/type_ids.h"
#include "objects/enemy_count.h"
#include "objects/enemy_kill.h"
#include "objects/entity_switches.h"
#include "objects/player_queries.h"

namespace title {

Entity::Entity(const Point2& position_in, ObjectType type_id_in, const char* shape_name_in)
    : GameObject(position_in, type_id_in), shape(default_handle()), shape_name(shape_name_in) {
  entity_node.append_to(object_lists[kListEntities], this);
  // The node has to be initialised before entity_grid_update relinks it, and the shape looked up
  // before that call derives draw flags from it.
  cell_grid_node_init(grid_node, this);
  module_find_export(&shape, shape_name_in);
  flags |= kFlagEntity | kFlagAfterMove;
  entity_grid_update(*this);
}

Entity::~Entity() {
  cell_grid_unlink(grid_node);
  // The flag spares untargeted entities a walk over all objects. The walk ends at the node without
  // an owner; a target left set would point at a destroyed entity.
  if ((flags & kFlagTargeted) != 0) {
    ObjectList& all = object_lists[kListAllObjects];
    for (ListNode* n = all.next; n->owner != nullptr; n = n->next) {
      if (n->owner->target == this) n->owner->target = nullptr;
    }
  }
  if ((flags & kFlagCounted) != 0) active_enemy_count -= 1;
  entity_node.unlink();
}

void Entity::after_move() { entity_grid_update(*this); }

bool Entity::build_transform(Mat4& out) {
  (void)out;
  return false;
}

void Entity::hit(const KillInfo& info) { object_send_message(*this, info); }

void Entity::hurt(const KillInfo& info) { (void)info; }

void Entity::kill(const KillInfo& info) { enemy_kill(this, info, 0); }

void Entity::credited_hit(GameObject* player) { game_object_take_player_colour(*this, player); }

void Entity::impact(GameObject* shot) { (void)shot; }

void Entity::harmful_touch(GameObject* object) { (void)object; }

const ShapeRef* Entity::shape_record() const { return shape.resolve_as<const ShapeRef>(); }

void entity_grid_update(Entity& e) {
  cell_grid_relink(entity_cell_grid, e.grid_node, e.position.x, e.position.y);
  const ShapeRef* record = e.shape_record();
  // The cell is already up to date here, so an entity without a resolved shape can still be found
  // through the grid.
  if (record == nullptr) return;
  if (record->glow_size > 0.0f) e.flags |= kFlagPreDraw;
  // Edges draw only from a built point list; without one the fallback outline stands in.
  const auto* edges = record->shape.resolve_as<const Shape>();
  // Tested afresh on each call, so a change of the outline switch reaches an entity at its next
  // grid update.
  if (edges != nullptr && edges->point_list != nullptr && entity_shape_outlines.value != 0) {
    e.flags |= kFlagCustomDraw;
  } else {
    e.flags &= ~static_cast<uint32_t>(kFlagCustomDraw);
  }
}

void object_send_message(Entity& e, const KillInfo& info) { e.kill(info); }

void object_mark_counted(GameObject& o) {
  // A second call must not add again, since the destructor subtracts just one.
  if ((o.flags & kFlagCounted) != 0) return;
  o.flags |= kFlagCounted;
  active_enemy_count += 1;
}

void game_object_take_player_colour(GameObject& self, GameObject* other) {
  if ((self.flags & kFlagHarmful) == 0 || other == nullptr || other->type_id != kTypePlayer ||
      self.target == other) {
    return;
  }
  // The target changes even for a team without a tint. A repeat hit by the same player returned
  // above, so the colour is not rewritten.
  self.target = other;
  switch (player_team_number(*other)) {
    case 1:
      self.colour = {1.0f, object_team_dim, object_team_dim, 1.0f};
      break;
    case 2:
      self.colour = {object_team_dim, object_team_dim, 1.0f, 1.0f};
      break;
    default:
      break;
  }
}

}  // namespace title
