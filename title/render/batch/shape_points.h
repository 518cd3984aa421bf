// Shape point lists: each shape description of the data module is flattened once, after the link
// that brought it, into one array of coloured segments per outline, already carried by the
// shape's transforms into its own space. The list is cached on the record (`point_list`); the
// shape drawers and the line debris read it. Only the main thread builds, reads and frees lists.
//
// The builder draws what it can and skips the rest: unknown element or transform kinds, null
// pointers, edge pairs whose corners are out of range, elements nested deeper than
// kShapeMaxDepth, segments with non-finite points, arcs of more than kArcMaxSegments steps,
// elements past kShapeMaxElementVisits and segments whose storage cannot be had. Whatever it
// skips is logged in one line naming the shape. Array counts come from the linker, which bounds
// them by their blocks; a count that reads as negative, or one without storage, counts as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/datamodule/data_schema.h"
#include "foundation/vector_types.h"

namespace title {

// One built segment: both end points (w = kLevelHigh) and the element colour's r, g and b
// times its a, with alpha kLevelHigh.
struct ShapeSegment {
  Vec4 p0;
  Vec4 p1;
  Vec4 tint;
};

struct SegmentArray {
  ShapeSegment* segments;
  uint32_t segment_count;
  uint32_t segment_capacity;
};

struct ShapePointList {
  SegmentArray* arrays;     // one per outline, in outline order
  uint32_t array_count;     // the shape's outline count once built
  uint32_t array_capacity;
  float cap_factor;         // copied from the shape
};

// Builds the point list of `shape` when it has none and stores it in `point_list`; nothing for a
// null shape or one already built. A failed list allocation leaves `point_list` null (the next
// refresh tries again).
void shape_points_get(Shape* shape);
// Frees a list built by shape_points_get (nothing for null). The caller clears its reference.
void point_list_free(ShapePointList* list);
// Hands the two routines above to the data module, whose refresh and release callbacks call
// them. Called once by the renderer's start-up, before the data module's first link.
void shape_point_routines_install();

// The memory routine the builder takes its storage from (null restores the default); tests use
// it to make allocations fail. Storage is always freed with std::free.
using ShapeAllocRoutine = void* (*)(std::size_t bytes);
void shape_points_set_allocator(ShapeAllocRoutine routine);

}  // namespace title
