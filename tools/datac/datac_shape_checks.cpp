// Content checks of shapes and shape records (see the header).
#include "tools/datac/datac_shape_checks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include <fmt/format.h>

#include "foundation/datamodule/data_constants.h"

namespace datac {

namespace {

// The renderer draws nine levels of nesting (0 to 8) and drops deeper elements.
constexpr int kMaxElementDepth = 8;

int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// A record given as a table by field name or as an array in field order.
const toml::node* FieldOf(const toml::node& record, const char* name, std::size_t position) {
  // The position counts only for the array form and the name only for the table form, so callers
  // must keep the two in step with the registered field order. A field left out gives null in both
  // forms.
  if (const toml::table* t = record.as_table()) return t->get(name);
  if (const toml::array* a = record.as_array()) return position < a->size() ? a->get(position) : nullptr;
  return nullptr;
}

// Anything that is not a number reads as 0, which matches the image, where a field left out stays
// zero.
double Number(const toml::node* n) {
  if (n == nullptr) return 0;
  if (n->is_floating_point()) return n->as_floating_point()->get();
  if (n->is_integer()) return static_cast<double>(n->as_integer()->get());
  return 0;
}

// A missing or non-string node reads as empty text, so callers can compare the result without a
// null test.
std::string Text(const toml::node* n) { return n != nullptr && n->is_string() ? n->as_string()->get() : ""; }

class ShapeChecker {
 public:
  // Keeps references to the view and the object, so both must outlive the checker. blocks_ is null
  // when the object has no table of blocks.
  ShapeChecker(const ShapeCheckView& view, const ShapeCheckObject& obj)
      : view_(view), obj_(obj), blocks_(obj.table->get("blocks") ? obj.table->get("blocks")->as_table() : nullptr) {}

  void Run() {
    CheckEdges();
    CheckNesting();
  }

 private:
  void Error(const toml::node& n, const std::string& m) { view_.error(*obj_.source, LineOf(n), m); }

  void CheckEdges() {
    std::vector<std::array<double, 3>> corners;
    if (const toml::array* a = obj_.table->get("corners") ? obj_.table->get("corners")->as_array() : nullptr) {
      for (const toml::node& c : *a) {
        // Read for all corners first, since edges name them by index. The three numbers stay
        // doubles, as written in the source.
        corners.push_back({Number(FieldOf(c, "x", 0)), Number(FieldOf(c, "y", 1)), Number(FieldOf(c, "z", 2))});
      }
    }
    if (blocks_ == nullptr) return;
    for (const auto& [k, v] : *blocks_) {
      const toml::table* t = v.as_table();
      // Only blocks of this type carry edges; all other element types are passed over.
      if (t == nullptr || Text(t->get("type")) != "EdgeListElement") continue;
      const toml::array* edges = t->get("edges") ? t->get("edges")->as_array() : nullptr;
      if (edges == nullptr) continue;
      for (const toml::node& e : *edges) {
        const auto a = static_cast<std::int64_t>(Number(FieldOf(e, "first", 0)));
        const auto b = static_cast<std::int64_t>(Number(FieldOf(e, "second", 1)));
        const auto n = static_cast<std::int64_t>(corners.size());
        // Tested before the corners are indexed below. With 4 corners the indices 0 to 3 pass;
        // with none every edge is reported.
        if (a < 0 || a >= n || b < 0 || b >= n) {
          Error(e, fmt::format("edge ({}, {}) of '{}': corner index out of range 0..{}", a, b, std::string(k.str()), n - 1));
        } else if (a == b || corners[static_cast<std::size_t>(a)] == corners[static_cast<std::size_t>(b)]) {
          // Reached for an edge from a corner to itself, and also for two different indices whose
          // corners have equal coordinates.
          Error(e, fmt::format("edge ({}, {}) of '{}' has zero length", a, b, std::string(k.str())));
        }
      }
    }
  }

  // Each outline's elements, followed through groups and instances.
  void CheckNesting() {
    const toml::array* outlines = obj_.table->get("outlines") ? obj_.table->get("outlines")->as_array() : nullptr;
    if (outlines == nullptr) return;
    for (const toml::node& o : *outlines) {
      const toml::node* elements = FieldOf(o, "elements", 1);
      if (elements == nullptr || !elements->is_array()) continue;
      for (const toml::node& e : *elements->as_array()) {
        // A fresh path for each element, as two outlines may share one without forming a cycle.
        std::vector<std::string> path;
        if (!Visit(e, Text(&e), 0, path)) return;  // one report per shape is enough
      }
    }
  }

  // Follows one "@name" reference down the tree. Returns false only after it has reported an
  // error, which makes every caller up the chain stop. path holds the names being followed from
  // the outline down to this one.
  bool Visit(const toml::node& at, const std::string& ref, int depth, std::vector<std::string>& path) {
    if (ref.size() < 2 || ref[0] != '@') return true;
    const std::string name = ref.substr(1);
    // Looks at the current path only: with a holding b and b holding a, the second a is found in
    // {a, b}. Tested before the depth, so a cycle is reported as a cycle and the recursion always
    // ends.
    if (std::find(path.begin(), path.end(), name) != path.end()) {
      Error(at, fmt::format("element '{}' contains itself (cyclic nesting)", name));
      return false;
    }
    // The outline's own element has depth 0, so depth 8 still passes and 9 is reported.
    if (depth > kMaxElementDepth) {
      Error(at, fmt::format("element '{}' is nested deeper than {} levels", name, kMaxElementDepth));
      return false;
    }
    const toml::table* block = blocks_ != nullptr && blocks_->get(name) ? blocks_->get(name)->as_table() : nullptr;
    // Nothing to follow. Names that match no block are reported when the pointer is encoded.
    if (block == nullptr) return true;
    path.push_back(name);
    const std::string type = Text(block->get("type"));
    bool ok = true;
    if (type == "GroupElement") {
      if (const toml::node* m = block->get("members"); m != nullptr && m->is_array()) {
        for (const toml::node& member : *m->as_array()) {
          // Assigns and tests in one step: the first failing member ends the loop, and ok carries
          // the failure to the return.
          if (!(ok = Visit(member, Text(&member), depth + 1, path))) break;
        }
      }
    } else if (type == "InstanceElement") {
      if (const toml::node* target = block->get("target")) ok = Visit(*target, Text(target), depth + 1, path);
    }
    // Taken off again so that a sibling may use the same element.
    path.pop_back();
    return ok;
  }

  const ShapeCheckView& view_;
  const ShapeCheckObject& obj_;
  const toml::table* blocks_;
};

const ShapeCheckObject* Find(const ShapeCheckView& view, const std::string& name) {
  for (const ShapeCheckObject& o : view.objects) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

bool IsPlayerShape(const std::string& name) {
  if (name == title::kPlayerShapeName) return true;
  for (const char* n : title::kPlayerLookShapeNames) {
    if (name == n) return true;
  }
  return false;
}

void CheckShapeRef(const ShapeCheckView& view, const ShapeCheckObject& obj) {
  const toml::table& t = *obj.table;
  const std::string name = Text(t.get("name"));
  const std::string kind = Text(t.get("kind"));
  // Points at the offending node, or at the object's own line when the field was left out.
  auto error = [&](const toml::node* n, const std::string& m) { view.error(*obj.source, n ? LineOf(*n) : obj.line, m); };
  if (kind == "velocity" || kind == "facing") {
    const toml::node* up = t.get("up");
    // A missing up vector counts as zero, because that is what the image would hold.
    const bool zero = up == nullptr || (Number(FieldOf(*up, "x", 0)) == 0 && Number(FieldOf(*up, "y", 1)) == 0 &&
                                        Number(FieldOf(*up, "z", 2)) == 0);
    if (zero) error(up, fmt::format("shape record '{}' of kind {} has a zero up vector", obj.name, kind));
  }
  if (kind == "placed" && !ClassPlacesOwnShape(name)) {
    error(t.get("kind"), fmt::format("'{}' does not place its own shape; kind placed needs a class that does", name));
  }
  if (IsPlayerShape(name)) {
    // A shape name that finds no object leaves outlines null and ends in the same error as a shape
    // with too few outlines.
    const ShapeCheckObject* shape = Find(view, Text(t.get("shape")));
    const toml::node* outlines = shape != nullptr ? shape->table->get("outlines") : nullptr;
    if (outlines == nullptr || !outlines->is_array() || outlines->as_array()->size() < 2) {
      error(t.get("shape"), fmt::format("player shape '{}' needs outline 0 (the ship) and outline 1 (the shield ring)", name));
    }
  }
}

}  // namespace

void CheckShapes(const ShapeCheckView& view) {
  for (const ShapeCheckObject& obj : view.objects) {
    // The type's name is read below, so an object without a type has to be skipped.
    if (obj.type == nullptr) continue;
    if (std::strcmp(obj.type->name, "Shape") == 0) ShapeChecker(view, obj).Run();
    if (std::strcmp(obj.type->name, "ShapeRef") == 0) CheckShapeRef(view, obj);
  }
}

}  // namespace datac
