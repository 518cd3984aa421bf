// Small world objects for the object-model tests: each records its destruction in a shared
// trace, may sit in one class list besides the all-objects list, and may queue another object
// from its destructor.
#pragma once

#include <vector>

#include "objects/game_object.h"
#include "objects/world_alloc.h"

namespace prismora::test {

inline std::vector<int>& DestroyTrace() {
  static std::vector<int> trace;
  return trace;
}

class TracedObject : public title::GameObject {
 public:
  // `list` < 0: only in the all-objects list.
  TracedObject(int id, int list = -1) : GameObject({0.0f, 0.0f}, title::kTypeNone), id_(id) {
    class_node_.self_link();
    class_node_.owner = nullptr;
    if (list >= 0) class_node_.append_to(title::object_lists[list], this);
  }
  ~TracedObject() override {
    class_node_.unlink();
    DestroyTrace().push_back(id_);
    if (defer_on_destroy != nullptr) title::object_defer_delete(defer_on_destroy);
  }
  title::GameObject* defer_on_destroy = nullptr;

 private:
  int id_;
  title::ListNode class_node_;
};

inline TracedObject* MakeTraced(int id, int list = -1) {
  return title::world_alloc<TracedObject>(id, list);
}

// True when every list's sentinel is self-linked and the queue is empty.
inline bool WorldEmpty() {
  for (auto& list : title::object_lists) {
    if (list.next != &list || list.prev != &list || list.owner != nullptr) return false;
  }
  return title::deferred_delete_head == nullptr;
}

}  // namespace prismora::test
