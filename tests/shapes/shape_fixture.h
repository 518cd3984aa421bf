// Hand-built shape records, laid out as the linker lays them out, for the point-list builder and
// the shape drawers. Every record lives as long as the fixture; the built list is freed with it.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "foundation/datamodule/data_schema.h"
#include "render/batch/shape_points.h"

namespace prismora::test::shapes {

// Builds shape records in memory that refer to one another by raw pointer, and keeps them all
// alive until the fixture goes. A test sets the corners, makes elements and transforms, passes the
// elements to Outline, and then calls Build and reads the result through Segments. The containers
// are chosen so that adding a record does not move those already pointed at, or the pointer is
// taken afresh after the addition. Tests can therefore keep the pointers and references they get
// back and nest elements freely.
class ShapeFixture {
 public:
  ShapeFixture() {
    shape.cap_factor = 0.75f;
    colour = {nullptr, 1.0f, 0.5f, 0.25f, 0.5f};
  }
  // The point list is the one thing freed by hand; the records belong to the containers below.
  ~ShapeFixture() { title::point_list_free(shape.point_list); }
  // A copy would hold the same point list and free it a second time, and its shape would point
  // into the original's containers.
  ShapeFixture(const ShapeFixture&) = delete;
  ShapeFixture& operator=(const ShapeFixture&) = delete;

  title::Shape shape{};
  // Shared by pointer among all edge and arc elements, so assigning to it also changes the tint of
  // elements already made.
  title::ShapeColour colour{};

  void Corners(std::vector<title::ShapeCorner> c) {
    corners_ = std::move(c);
    // Points into `corners_`, so it is set again whenever the corners are replaced. Edge pairs
    // refer to corners by their index in this array.
    shape.corners = {corners_.data(), static_cast<uint32_t>(corners_.size())};
  }
  // Adds an outline holding these elements.
  void Outline(std::vector<title::ShapeElement*> elements) {
    outlines_.push_back({nullptr, Array(std::move(elements))});
    // Adding an outline may move the whole vector, so the shape's pointer and count are taken
    // again each time.
    shape.outlines = {outlines_.data(), static_cast<uint32_t>(outlines_.size())};
  }
  void ShapeTransforms(std::vector<title::ShapeTransform*> t) { shape.transforms = Array(std::move(t)); }

  title::ShapeElement* Edges(std::vector<title::EdgePair> pairs) {
    auto& e = edges_.emplace_back();
    e.base.kind = title::ElementKind::edges;
    e.colour_record = &colour;
    // The pairs are moved into their container before their address is taken, so the element
    // points at the stored copy and not at the argument.
    pairs_.push_back(std::move(pairs));
    e.edges = {pairs_.back().data(), static_cast<uint32_t>(pairs_.back().size())};
    return &e.base;
  }
  // Returns the full record so that a test can change fields after creation. Its `base` member is
  // what goes into an outline or group.
  title::ArcElement& Arc(int32_t steps, int32_t first_step) {
    auto& e = arcs_.emplace_back();
    e.base.kind = title::ElementKind::arc;
    e.colour_record = &colour;
    e.centre_x = 5.0f;
    e.centre_y = -3.0f;
    e.centre_z = 1.0f;
    e.radius = 2.0f;
    e.steps = steps;
    e.start_angle = 30.0f;
    e.first_step = first_step;
    return e;
  }
  title::GroupElement& Group(std::vector<title::ShapeElement*> members) {
    auto& e = groups_.emplace_back();
    e.base.kind = title::ElementKind::group;
    e.members = Array(std::move(members));
    return e;
  }
  // The target is referred to, not copied, so several instances can place the same element under
  // different transforms.
  title::ShapeElement* Instance(title::ShapeElement* target, std::vector<title::ShapeTransform*> t) {
    auto& e = instances_.emplace_back();
    e.base.kind = title::ElementKind::instance;
    e.target = target;
    e.transforms = Array(std::move(t));
    return &e.base;
  }
  // An element whose kind word no kind uses.
  title::ShapeElement* Unknown() {
    auto& e = unknown_.emplace_back();
    // A value outside the named kinds, for testing how the builder treats an element it does not
    // know.
    e.kind = static_cast<title::ElementKind>(99);
    return &e;
  }

  title::ShapeTransform* Translate(float x, float y, float z) {
    auto& t = translates_.emplace_back();
    // The inner braces fill the common base with the kind, and the numbers after them fill the
    // fields of this particular transform.
    t = {{title::TransformKind::translate}, x, y, z};
    return &t.base;
  }
  title::ShapeTransform* Rotate(float x, float y, float z) {
    auto& t = rotates_.emplace_back();
    t = {{title::TransformKind::rotate}, x, y, z};
    return &t.base;
  }
  title::ShapeTransform* AxisRotate(float x, float y, float z, float angle) {
    auto& t = axis_rotates_.emplace_back();
    t = {{title::TransformKind::axis_rotate}, x, y, z, angle};
    return &t.base;
  }
  title::ShapeTransform* Scale(float x, float y, float z) {
    auto& t = scales_.emplace_back();
    t = {{title::TransformKind::scale}, x, y, z};
    return &t.base;
  }
  title::ShapeTransform* UnknownTransform() {
    auto& t = unknown_transforms_.emplace_back();
    t.kind = static_cast<title::TransformKind>(7);
    return &t;
  }

  // Builds the list; the fixture keeps and frees it.
  const title::ShapePointList* Build() {
    title::shape_points_get(&shape);
    return shape.point_list;
  }
  // Segments of outline i of the built list (empty when there is none).
  std::vector<title::ShapeSegment> Segments(uint32_t i = 0) const {
    const title::ShapePointList* list = shape.point_list;
    // A missing list and an index past the end both give an empty result, so a test can compare
    // sizes without checking first.
    if (list == nullptr || i >= list->array_count) return {};
    const title::SegmentArray& a = list->arrays[i];
    // Copies the segments, so the result stays usable after the list has been freed.
    return {a.segments, a.segments + a.segment_count};
  }

  template <typename T>
  title::DataArray<T> Array(std::vector<T> items) {
    // The vector lives on the heap under a shared pointer. When `keep_` grows it moves the
    // pointers and not the vectors, so the address returned here stays good.
    auto holder = std::make_shared<std::vector<T>>(std::move(items));
    keep_.push_back(holder);
    return {holder->data(), static_cast<uint32_t>(holder->size())};
  }

 private:
  std::vector<title::ShapeCorner> corners_;
  std::vector<title::ShapeOutline> outlines_;
  // Deques, because adding at the end leaves existing elements where they are; a vector could move
  // them and break every pointer handed out earlier.
  std::deque<title::EdgeListElement> edges_;
  std::deque<std::vector<title::EdgePair>> pairs_;
  std::deque<title::ArcElement> arcs_;
  std::deque<title::GroupElement> groups_;
  std::deque<title::InstanceElement> instances_;
  std::deque<title::ShapeElement> unknown_;
  std::deque<title::TranslateTransform> translates_;
  std::deque<title::RotateTransform> rotates_;
  std::deque<title::AxisRotateTransform> axis_rotates_;
  std::deque<title::ScaleTransform> scales_;
  std::deque<title::ShapeTransform> unknown_transforms_;
  // Holds vectors of different element types as void. Each shared pointer remembers how it was
  // created, so the right destructor still runs.
  std::vector<std::shared_ptr<void>> keep_;
};

}  // namespace prismora::test::shapes
