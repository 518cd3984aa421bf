// KillMarker: an invisible object that marks where something died for exactly one frame. The
// kill handling makes it, the spring grid's gathering reads it from the KillMarker list that
// frame, and `kill_markers_expire` queues it at the start of the next frame's object phase.
#pragma once

#include "objects/cell_grids.h"
#include "objects/game_object.h"

namespace title {

// Set on every marker; read by the gatherings that skip or take markers.
inline constexpr uint32_t kFlagKillMarker = 0x80000;

class KillMarker : public GameObject {
 public:
  // In the KillMarker list and in the kill-marker grid's cell of the position.
  explicit KillMarker(const Point2& position);
  ~KillMarker() override;

  ListNode class_node;
  CellGridNode grid_node;
};

// Queues every marker for deletion (markers already queued are left as they are).
void kill_markers_expire();

}  // namespace title
