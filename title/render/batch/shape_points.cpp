/*
 * Flattens a shape's tree of elements into plain segment arrays, one per outline. shape_points_get
 * attaches an empty list to the shape, folds the shape's transforms into one matrix and walks each
 * outline's elements: edges and arcs append segments, while instances and groups recurse. A
 * Builder travels through the walk with the corner count, the visit budget and the fault counters,
 * and the counters become a single warning at the end. Storage comes from shape_alloc and goes
 * back through std::free, so the two must stay compatible.
 */
#include "render/batch/shape_points.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "runtime/kernel/log.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/random.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"
#include "foundation/mat4.h"

namespace title {

namespace {

// Shared by all builds. A replacement has to return blocks that std::free accepts, and may return
// null to signal failure.
ShapeAllocRoutine g_alloc = nullptr;

void* shape_alloc(std::size_t bytes) { return g_alloc != nullptr ? g_alloc(bytes) : std::malloc(bytes); }

// What one build skipped, reported in one line when it is done.
struct BuildFaults {
  uint32_t unknown_kinds = 0;
  uint32_t null_pointers = 0;
  uint32_t corners_out_of_range = 0;
  uint32_t too_deep = 0;
  uint32_t non_finite = 0;
  uint32_t long_arcs = 0;
  uint32_t over_budget = 0;
  uint32_t bad_counts = 0;
  uint32_t failed_allocations = 0;
  // Set to the whole outline count at once, because the outlines share one allocation.
  uint32_t failed_arrays = 0;

  bool any() const {
    return unknown_kinds + null_pointers + corners_out_of_range + too_deep + non_finite +
               long_arcs + over_budget + bad_counts + failed_allocations + failed_arrays !=
           0;
  }
};

// Lives for one shape_points_get call, so its limits and counts cover the whole shape and not a
// single outline.
struct Builder {
  const Shape* shape;
  BuildFaults faults;
  uint32_t corner_count = 0;  // usable corners of the shape
  // Elements entered so far, counted again each time a shared element is reached by another path.
  uint32_t visits = 0;
};

// The usable length of an array field: 0 for a count that reads as negative, or for a count
// without storage.
template <typename T>
uint32_t usable_count(const DataArray<T>& a, BuildFaults& faults) {
  // Tested before the storage, so an empty field with a null pointer is normal and not a fault.
  if (a.count == 0) return 0;
  if (static_cast<int32_t>(a.count) < 0 || a.data == nullptr) {
    ++faults.bad_counts;
    return 0;
  }
  return a.count;
}

bool vec4_is_finite(const Vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// ---- Segment storage ----

bool segment_array_reserve(SegmentArray& array, uint32_t capacity) {
  // The capacity must be at least segment_count, or the copy below would overrun. On failure the
  // old array is untouched, so the segments built so far survive.
  auto* storage = static_cast<ShapeSegment*>(shape_alloc(std::size_t{capacity} * sizeof(ShapeSegment)));
  if (storage == nullptr) return false;
  for (uint32_t i = 0; i < array.segment_count; ++i) storage[i] = array.segments[i];
  // Freed only after the copy; on the first growth the pointer is null, which std::free ignores.
  std::free(array.segments);
  array.segments = storage;
  array.segment_capacity = capacity;
  return true;
}

// Never grows the array: without room for n more it returns null, and segment_array_extend is what
// makes the room. The subtraction cannot wrap as long as segment_count stays at or below
// segment_capacity.
ShapeSegment* segment_array_add_default(SegmentArray& array, uint32_t n) {
  if (array.segment_capacity - array.segment_count < n) return nullptr;
  ShapeSegment* first = array.segments + array.segment_count;
  for (uint32_t i = 0; i < n; ++i) {
    first[i] = {{kLevelLow, kLevelLow, kLevelLow, kLevelLow},
                {kLevelLow, kLevelLow, kLevelLow, kLevelLow},
                {kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh}};
  }
  array.segment_count += n;
  return first;
}

// Grows by half the capacity (4 below 8), to at least what is needed, in multiples of 4, so a
// shape of n segments allocates O(log n) times.
ShapeSegment* segment_array_extend(SegmentArray& array, uint32_t n) {
  if (array.segment_capacity - array.segment_count < n) {
    const uint32_t cap = array.segment_capacity;
    // Adding one at a time from empty gives capacities 4, 8, 12, 20, 32, 48: from 12 the half step
    // wants 18, which rounds up to 20. The sums are 64-bit so they cannot wrap before the limit
    // test below.
    uint64_t want = uint64_t{cap} + (cap >= 8 ? cap / 2 : 4);
    if (want < uint64_t{array.segment_count} + n) want = uint64_t{array.segment_count} + n;
    want = (want + 3) & ~uint64_t{3};
    // Keeps the byte size within 32 bits, which also makes the narrowing cast below lossless.
    if (want > UINT32_MAX / sizeof(ShapeSegment)) return nullptr;
    if (!segment_array_reserve(array, static_cast<uint32_t>(want))) return nullptr;
  }
  return segment_array_add_default(array, n);
}

void segment_array_add(Builder& b, SegmentArray& array, const Vec4& p0, const Vec4& p1,
                       const ShapeColour& c) {
  // Checked before any slot is taken, so a rejected segment leaves no default entry behind.
  if (!vec4_is_finite(p0) || !vec4_is_finite(p1)) {
    ++b.faults.non_finite;
    return;
  }
  // The pointer holds only until the next growth moves the array, so it is filled at once and not
  // kept.
  ShapeSegment* s = segment_array_extend(array, 1);
  if (s == nullptr) {
    ++b.faults.failed_allocations;
    return;
  }
  s->p0 = p0;
  s->p1 = p1;
  // The element's alpha is folded into its colour: r = 0.5 with a = 0.5 is stored as 0.25. The
  // stored alpha stays kLevelHigh so that alpha is not applied a second time when the tint is
  // used.
  s->tint = {c.r * c.a, c.g * c.a, c.b * c.a, kLevelHigh};
}

// ---- Outline arrays ----

void strokes_release(ShapePointList& list) {
  for (uint32_t i = 0; i < list.array_count; ++i) {
    std::free(list.arrays[i].segments);
    // Cleared so that a repeated release finds null pointers; the array of outlines itself and its
    // count are left to the caller.
    list.arrays[i] = {nullptr, 0, 0};
  }
}

// Uses only capacity already reserved. New entries start with no storage, which is also how an
// outline without segments ends up.
SegmentArray* stroke_list_add_empty(ShapePointList& list, uint32_t n) {
  if (list.array_capacity - list.array_count < n) return nullptr;
  SegmentArray* first = list.arrays + list.array_count;
  for (uint32_t i = 0; i < n; ++i) first[i] = {nullptr, 0, 0};
  list.array_count += n;
  return first;
}

// Segments must be released before the outline array, since their only pointers live in it. If the
// new array cannot be had, the list is left consistent and empty: null arrays, count 0 and
// capacity 0. A request for 0 outlines allocates nothing and succeeds.
bool stroke_list_reset(ShapePointList& list, uint32_t n, uint32_t capacity) {
  strokes_release(list);
  list.array_count = 0;
  if (list.array_capacity != capacity) {
    std::free(list.arrays);
    list.arrays = nullptr;
    list.array_capacity = 0;
    if (capacity > 0) {
      list.arrays = static_cast<SegmentArray*>(shape_alloc(std::size_t{capacity} * sizeof(SegmentArray)));
      if (list.arrays == nullptr) return false;
    }
    list.array_capacity = capacity;
  }
  return n == 0 || stroke_list_add_empty(list, n) != nullptr;
}

// ---- Transforms ----

// The listed transforms in list order, then `in`. A scale multiplies rows, so it acts on the
// point before everything accumulated so far.
Mat4 shape_transforms_apply(Builder& b, const Mat4& in, const DataArray<ShapeTransform*>& transforms) {
  Mat4 L = mat4_identity();
  const uint32_t count = usable_count(transforms, b.faults);
  for (uint32_t i = 0; i < count; ++i) {
    const ShapeTransform* t = transforms.data[i];
    if (t == nullptr) {
      // Only the null entry is dropped; the transforms after it still apply.
      ++b.faults.null_pointers;
      continue;
    }
    // Each kind's record starts with the shared base.
    switch (t->kind) {
      case TransformKind::scale: {
        const auto* s = reinterpret_cast<const ScaleTransform*>(t);
        vec_transform_affine(L, L, {s->x, s->y, s->z, kLevelLow});
        break;
      }
      case TransformKind::rotate: {
        const auto* r = reinterpret_cast<const RotateTransform*>(t);
        Mat4 R;
        mat4_from_angle(R, kLevelHigh,
                        {r->x * kAngleUnit, r->y * kAngleUnit, r->z * kAngleUnit, kLevelLow},
                        {kLevelLow, kLevelLow, kLevelLow, kLevelHigh});
        // Multiplied on the right of L, so unlike a scale the rotation acts after what has been
        // accumulated.
        mat4_multiply(L, L, R);
        break;
      }
      case TransformKind::axis_rotate: {
        const auto* r = reinterpret_cast<const AxisRotateTransform*>(t);
        // Normalises the axis. A zero axis has no direction and makes the factor non-finite; end
        // points that turn non-finite from it are dropped in segment_array_add.
        const float f = kLevelHigh / std::sqrt(r->x * r->x + r->y * r->y + r->z * r->z);
        Mat4 R;
        mat4_from_axis_angle(R, {r->x * f, r->y * f, r->z * f, kLevelLow * f}, r->angle * kAngleUnit);
        mat4_multiply(L, L, R);
        break;
      }
      case TransformKind::translate: {
        const auto* m = reinterpret_cast<const TranslateTransform*>(t);
        mat4_copy_with_translation(L, L, {m->x, m->y, m->z, kLevelLow});
        break;
      }
      default:
        ++b.faults.unknown_kinds;
        break;
    }
  }
  Mat4 out;
  // L goes on the left, so a point passes through this list first and through the enclosing matrix
  // afterwards.
  mat4_multiply(out, L, in);
  return out;
}

// ---- Elements ----

Vec4 transformed(const Vec4& p, const Mat4& m) {
  Vec4 out;
  vec4_transform_mat4(out, p, m);
  return out;
}

void emit_edges(Builder& b, SegmentArray& array, const Mat4& M, const EdgeListElement& e) {
  // Without a colour the whole element is dropped and counted once, however many edges it has.
  if (e.colour_record == nullptr) {
    ++b.faults.null_pointers;
    return;
  }
  const ShapeColour& c = *e.colour_record;
  const uint32_t edge_count = usable_count(e.edges, b.faults);
  const uint32_t corner_count = b.corner_count;
  for (uint32_t k = 0; k < edge_count; ++k) {
    const EdgePair& pair = e.edges.data[k];
    // The sign is tested before the cast, which would turn -1 into a huge index. With 4 corners,
    // pair (0, 3) is drawn and pair (3, 4) is skipped; with no usable corners every pair is
    // skipped.
    if (pair.first < 0 || static_cast<uint32_t>(pair.first) >= corner_count || pair.second < 0 ||
        static_cast<uint32_t>(pair.second) >= corner_count) {
      ++b.faults.corners_out_of_range;
      continue;
    }
    const ShapeCorner& a = b.shape->corners.data[pair.first];
    const ShapeCorner& z = b.shape->corners.data[pair.second];
    segment_array_add(b, array, transformed({a.x, a.y, a.z, kLevelHigh}, M),
                      transformed({z.x, z.y, z.z, kLevelHigh}, M), c);
  }
}

void emit_arc(Builder& b, SegmentArray& array, const Mat4& M, const ArcElement& e) {
  if (e.colour_record == nullptr) {
    ++b.faults.null_pointers;
    return;
  }
  // An empty range is a valid arc that draws nothing, so it is not counted as a fault.
  if (e.first_step >= e.steps) return;
  // Subtracted in 64 bits because a large steps with a negative first_step could overflow 32.
  if (int64_t{e.steps} - e.first_step > kArcMaxSegments) {
    ++b.faults.long_arcs;
    return;
  }
  // steps divides the full kArcSpan and first_step leaves out the beginning: steps 8 with
  // first_step 6 yields two segments, from 6/8 to 7/8 and from 7/8 to 8/8 of the span.
  const float steps = static_cast<float>(e.steps);
  const float start = e.start_angle * kAngleUnit;
  for (int32_t i = e.first_step; i < e.steps; ++i) {
    const float a0 = std::fma(static_cast<float>(i) / steps, kArcSpan, start);
    // The same expression as a0 of the next pass, so neighbouring segments meet in identical
    // points.
    const float a1 = std::fma(static_cast<float>(i + 1) / steps, kArcSpan, start);
    const Vec4 q0{std::fma(e.radius, std::cos(a0), e.centre_x),
                  std::fma(e.radius, std::sin(a0), e.centre_y), e.centre_z, kLevelHigh};
    const Vec4 q1{std::fma(e.radius, std::cos(a1), e.centre_x),
                  std::fma(e.radius, std::sin(a1), e.centre_y), e.centre_z, kLevelHigh};
    segment_array_add(b, array, transformed(q0, M), transformed(q1, M), *e.colour_record);
  }
}

// Outline elements enter at depth 0 and each instance or group adds one. The depth limit stops
// elements that refer back to themselves; the visit limit bounds the total work, since ten members
// per group over six nested levels would already mean a million visits.
void shape_element_emit(Builder& b, SegmentArray& array, const Mat4& M, const ShapeElement* element,
                        int32_t depth) {
  if (element == nullptr) {
    ++b.faults.null_pointers;
    return;
  }
  if (depth > kShapeMaxDepth) {
    ++b.faults.too_deep;
    return;
  }
  if (b.visits >= kShapeMaxElementVisits) {
    ++b.faults.over_budget;
    return;
  }
  ++b.visits;
  // Each kind's record starts with the shared base.
  switch (element->kind) {
    case ElementKind::edges:
      emit_edges(b, array, M, *reinterpret_cast<const EdgeListElement*>(element));
      break;
    case ElementKind::arc:
      emit_arc(b, array, M, *reinterpret_cast<const ArcElement*>(element));
      break;
    case ElementKind::instance: {
      const auto& e = *reinterpret_cast<const InstanceElement*>(element);
      // The new matrix reaches only the target and what lies below it; siblings of the instance
      // keep M.
      const Mat4 inner = shape_transforms_apply(b, M, e.transforms);
      shape_element_emit(b, array, inner, e.target, depth + 1);
      break;
    }
    case ElementKind::group: {
      const auto& e = *reinterpret_cast<const GroupElement*>(element);
      const uint32_t n = usable_count(e.members, b.faults);
      for (uint32_t m = 0; m < n; ++m) shape_element_emit(b, array, M, e.members.data[m], depth + 1);
      break;
    }
    default:
      ++b.faults.unknown_kinds;
      break;
  }
}

// ---- Reporting ----

// The shape's export name, its place in the shape set, or its address.
std::string shape_log_name(const Shape* shape) {
  // These linear searches run only when a warning is being written. A matching export without a
  // name falls through to the shape set.
  const ExportRecord& exports = module_export_record();
  for (uint32_t i = 0; i < exports.shapes.size; ++i) {
    const auto* ref = static_cast<const ShapeRef*>(exports.shapes.data[i].record);
    if (ref != nullptr && ref->shape.resolve_as<Shape>() == shape && ref->name != nullptr) {
      return fmt::format("'{}'", ref->name);
    }
  }
  if (const auto* set = module_shape_set_handle().resolve_as<ShapeSet>()) {
    for (uint32_t i = 0; i < kShapeSetMemberCount; ++i) {
      if (shape_set_members(*set)[i].resolve_as<Shape>() == shape) {
        return fmt::format("of shape set member {}", i);
      }
    }
  }
  return fmt::format("at {}", static_cast<const void*>(shape));
}

void report_faults(const Shape* shape, const BuildFaults& f) {
  if (!f.any()) return;
  std::string what;
  // Leaves out zero counts and puts a comma before all but the first entry, as in "2 null
  // pointers, 1 arcs of too many steps".
  auto add = [&what](uint32_t n, const char* text) {
    if (n == 0) return;
    what += fmt::format("{}{} {}", what.empty() ? "" : ", ", n, text);
  };
  add(f.unknown_kinds, "of unknown kind");
  add(f.null_pointers, "null pointers");
  add(f.corners_out_of_range, "edge pairs with a corner out of range");
  add(f.too_deep, "elements nested deeper than 8");
  add(f.non_finite, "segments with non-finite points");
  add(f.long_arcs, "arcs of too many steps");
  add(f.over_budget, "elements past the shape's element limit");
  add(f.bad_counts, "negative or storage-less counts");
  add(f.failed_allocations, "segments without storage");
  add(f.failed_arrays, "outlines without storage");
  TITLE_LOG_WARN(render_log_category(), "shape %s: skipped %s", shape_log_name(shape).c_str(),
                 what.c_str());
}

}  // namespace

void shape_points_get(Shape* shape) {
  if (shape == nullptr || shape->point_list != nullptr) return;
  Builder b{shape, {}};
  auto* list = static_cast<ShapePointList*>(shape_alloc(sizeof(ShapePointList)));
  // Initialised before anything else because stroke_list_reset reads the counts and pointers it is
  // given.
  if (list != nullptr) *list = {nullptr, 0, 0, kLevelLow};
  shape->point_list = list;
  if (list == nullptr) {
    TITLE_LOG_WARN(render_log_category(), "shape %s: no memory for its point list",
                   shape_log_name(shape).c_str());
    return;
  }
  list->cap_factor = shape->cap_factor;
  // Has to be set before the walk, as emit_edges checks its indices against it.
  b.corner_count = usable_count(shape->corners, b.faults);
  const uint32_t outline_count = usable_count(shape->outlines, b.faults);
  // Every outline gets an entry even if it stays empty, so an outline index selects the same
  // position in the list. On failure the empty list remains attached, so the shape counts as built
  // and later calls return early.
  if (!stroke_list_reset(*list, outline_count, outline_count)) {
    b.faults.failed_arrays = outline_count;
    report_faults(shape, b.faults);
    return;
  }
  // Computed once for all outlines, which also means that a bad shape transform is counted once.
  const Mat4 M = shape_transforms_apply(b, mat4_identity(), shape->transforms);
  for (uint32_t i = 0; i < outline_count; ++i) {
    const ShapeOutline& outline = shape->outlines.data[i];
    const uint32_t element_count = usable_count(outline.elements, b.faults);
    for (uint32_t j = 0; j < element_count; ++j) {
      shape_element_emit(b, list->arrays[i], M, outline.elements.data[j], 0);
    }
  }
  report_faults(shape, b.faults);
}

// Goes from the inside out: segments, then the outline array, then the list that points to it.
void point_list_free(ShapePointList* list) {
  if (list == nullptr) return;
  strokes_release(*list);
  std::free(list->arrays);
  std::free(list);
}

void shape_point_routines_install() { set_shape_point_routines(shape_points_get, point_list_free); }

// Applies from the next allocation on; blocks handed out earlier are unaffected.
void shape_points_set_allocator(ShapeAllocRoutine routine) { g_alloc = routine; }

}  // namespace title
