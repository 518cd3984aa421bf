/*
 * Enters a segment in the shared kListTailSegments list on construction and unlinks it on
 * destruction, so the list never keeps a destroyed segment.
 */
#include "game/actors/tail_segment.h"

namespace title {

TailSegment::TailSegment(const Point2& position_in, GameObject* leader, int32_t number_in)
    : GameObject(position_in, kTypeTailSegment), number(number_in) {
  target = leader;
  segment_node.append_to(object_lists[kListTailSegments], this);
}

TailSegment::~TailSegment() { segment_node.unlink(); }

}  // namespace title
