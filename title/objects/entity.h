// Entity: the GameObject of players and enemies. An entity has a shape in the data module, sits in
// the entity list and in one cell of the entity grid, and is acted on through seven operations
// (hit, hurt, kill, ...) by shots, blasts, players and other objects.
#pragma once

#include <cstdint>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/vector_types.h"
#include "objects/cell_grids.h"
#include "objects/game_object.h"
#include "objects/kill_info.h"

namespace title {

struct ShapeRef;

class Entity : public GameObject {
 public:
  // In the entity list and the entity grid's cell of the position; `shape` is the export of
  // `shape_name` (the default handle, which never resolves, when none); flags 0x100 and 0x800;
  // draw flags set as entity_grid_update sets them. The class constructor runs after it.
  Entity(const Point2& position, ObjectType type_id, const char* shape_name);
  // Leaves the grid and the entity list; clears every `target` on it when 0x4000 is set and
  // uncounts it when 0x10000 is set.
  ~Entity() override;

  // The shape's glow sprite (entity_draw_glow).
  void pre_draw() override;
  // The shape's edges, with the appear rings while appearing (entity_draw_shape).
  void draw() override;
  // entity_grid_update: classes that override it call it from theirs.
  void after_move() override;

  // The class's own shape placement for shapes of the placed kind. Writes `out` and returns true;
  // the base has none and returns false, which the shape transform answers with the flat one.
  virtual bool build_transform(Mat4& out);
  // Base: kill(info).
  virtual void hit(const KillInfo& info);
  // Base: nothing.
  virtual void hurt(const KillInfo& info);
  // Base: enemy_kill(this, info, 0).
  virtual void kill(const KillInfo& info);
  // A shot of `player` struck it under hit mode 1. Base: game_object_take_player_colour.
  virtual void credited_hit(GameObject* player);
  // A shot struck it under hit mode 2. Base: nothing.
  virtual void impact(GameObject* shot);
  // A harmful entity touches this one (a player). Base: nothing.
  virtual void harmful_touch(GameObject* object);

  // The resolved shape record, or null when the handle does not resolve.
  const ShapeRef* shape_record() const;

  ListNode entity_node;    // membership in the entity list
  CellGridNode grid_node;  // membership in one cell of the entity grid
  ResourceHandle shape;
  const char* shape_name;  // what `shape` was looked up by; names the shape in log lines
};

// Moves the entity to its position's cell when it changed, then sets the draw flags from the
// shape: 0x01000000 (never cleared) when it glows, 0x400 exactly when its edges resolve (with
// their point list built) and `entity_shape_outlines` is on. An unresolved shape leaves the draw
// flags alone.
void entity_grid_update(Entity& e);

// The base `hit`: calls the entity's `kill` with the same record.
void object_send_message(Entity& e, const KillInfo& info);

// Pushes apart overlapping entities of e's type found in the grid cells within `search_radius`:
// equal and opposite velocity pushes of `strength` x overlap x `entity_separation_share`; two
// nearly coincident ones each get a random kick instead (two words each, e first).
void entity_separate_same_type(Entity& e, float search_radius, float strength);
// The same, also with players as partners: a player is not pushed (e takes the push twice) but is
// kicked when coincident.
void entity_separate_same_type_or_players(Entity& e, float search_radius, float strength);
// The same, also with `extra` as a partner: it is neither pushed nor kicked (e takes both).
void entity_separate_same_type_or(Entity& e, float search_radius, float strength,
                                  GameObject* extra);

// Pairs closer than this (squared distance) are treated as coincident: no direction to push
// along, so both get a random kick.
inline constexpr float entity_separation_min_dist2 = 1.0e-4f;
// Each side's share of the overlap correction: the two halves close the overlap together.
inline constexpr float entity_separation_share = 0.5f;

// Sets the counted flag and adds 1 to `active_enemy_count` once per object.
void object_mark_counted(GameObject& o);

// The base `credited_hit`: a harmful object shot by a player (type id 1) takes that player as its
// target and its team's tint (team 1 red, team 2 blue; other teams keep the colour).
void game_object_take_player_colour(GameObject& self, GameObject* other);
// The tint's dim channels.
inline constexpr float object_team_dim = 0.3f;

}  // namespace title
