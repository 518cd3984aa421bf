/*
 * Keeps each marker findable both through its class list and through the grid cell of its position
 * for as long as it exists.
 */
#include "objects/kill_marker.h"

#include "objects/type_ids.h"

namespace title {

KillMarker::KillMarker(const Point2& position_in) : GameObject(position_in, kTypeKillMarker) {
  class_node.append_to(object_lists[kListKillMarkers], this);
  cell_grid_node_init(grid_node, this);
  flags |= kFlagKillMarker;
  cell_grid_relink(kill_marker_cell_grid, grid_node, position.x, position.y);
}

KillMarker::~KillMarker() {
  cell_grid_unlink(grid_node);
  class_node.unlink();
}

void kill_markers_expire() {
  ObjectList& list = object_lists[kListKillMarkers];
  // Deferring only flags and queues the marker, so its node stays linked and `n->next` remains
  // valid.
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) object_defer_delete(n->owner);
}

}  // namespace title
