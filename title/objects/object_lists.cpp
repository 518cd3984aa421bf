/*
 * Holds the list sentinels and the stack of objects waiting to be deleted, and registers the
 * teardown that runs at exit. During play an object is flagged and pushed by
 * `object_defer_delete`, stays linked in its lists, and is destroyed when
 * `objects_delete_deferred` pops it. The delete-all routines destroy at once instead. Both paths
 * count on the object's destructor to take its nodes out of the lists. At exit the registered
 * routines empty the lists one by one and report each step to the trace, if one is set.
 */
#include "objects/object_lists.h"

#include <cassert>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/global_families.h"
#include "objects/game_object.h"

namespace title {

// The fields are owner, next and prev: the null owner marks the sentinel, and both links pointing
// to itself mean empty.
#define TITLE_EMPTY_LIST(k) {nullptr, &object_lists[k], &object_lists[k]}
constinit ObjectList object_lists[kObjectListCount] = {
    TITLE_EMPTY_LIST(0),  TITLE_EMPTY_LIST(1),  TITLE_EMPTY_LIST(2),  TITLE_EMPTY_LIST(3),
    TITLE_EMPTY_LIST(4),  TITLE_EMPTY_LIST(5),  TITLE_EMPTY_LIST(6),  TITLE_EMPTY_LIST(7),
    TITLE_EMPTY_LIST(8),  TITLE_EMPTY_LIST(9),  TITLE_EMPTY_LIST(10), TITLE_EMPTY_LIST(11),
    TITLE_EMPTY_LIST(12), TITLE_EMPTY_LIST(13), TITLE_EMPTY_LIST(14), TITLE_EMPTY_LIST(15),
    TITLE_EMPTY_LIST(16),
};
#undef TITLE_EMPTY_LIST

GameObject* deferred_delete_head = nullptr;

void object_defer_delete(GameObject* o) {
  // The dead flag doubles as the "already queued" mark. With A queued and then B, the stack is B,
  // A; pushing A again would make A point to B while B still points to A, and the chain would
  // loop.
  if (o->flags & kFlagDead) return;
  o->deferred_next = deferred_delete_head;
  deferred_delete_head = o;
  o->flags |= kFlagDead;
}

void objects_delete_deferred() {
  while (deferred_delete_head != nullptr) {
    GameObject* o = deferred_delete_head;
    // Popped before the destroy, because `o` cannot be read afterwards and a destructor that
    // queues another object must push onto a head that no longer names this one.
    deferred_delete_head = o->deferred_next;
    assert((o->flags & kFlagDead) != 0 && "a queued object without its dead flag");
    o->destroy(true);
  }
}

void objects_delete_all() {
  // Left set, the head would lead the next flush to objects the sweep below has already destroyed.
  deferred_delete_head = nullptr;
  delete_all_game_objects();
}

void object_list_delete_all(ObjectList& list) {
  ListNode* n = list.next;
  while (n->owner != nullptr) {
    // Destroying one member must not destroy the one after it, since that node is already held for
    // the next step.
    ListNode* next = n->next;
    n->owner->destroy(true);
    n = next;
  }
}

void list_call_members(ObjectList& list) {
  while (list.prev != &list) {
    ListNode* last = list.prev;
    // Unlinking first shortens the list before any destructor runs, and the destructor's own
    // unlink of the self-linked node then changes nothing. The tail is read anew on each pass, so
    // a destructor may also remove other members.
    last->unlink();
    last->owner->destroy(true);
  }
}

// These routines bypass the queue and destroy immediately, so none may run while other code is
// walking over the members.
void delete_all_game_objects() { object_list_delete_all(object_lists[kListAllObjects]); }
void delete_all_entities() { object_list_delete_all(object_lists[kListEntities]); }
void delete_all_players() { object_list_delete_all(object_lists[kListPlayers]); }
void delete_all_bullets() { object_list_delete_all(object_lists[kListBullets]); }
void delete_all_shape_ghosts() { object_list_delete_all(object_lists[kListShapeGhosts]); }
void delete_all_power_ups() { object_list_delete_all(object_lists[kListPowerUps]); }
void delete_all_blasts() { object_list_delete_all(object_lists[kListBlasts]); }
void delete_all_chargers() { object_list_delete_all(object_lists[kListChargers]); }
void delete_all_dividing_pairs() { object_list_delete_all(object_lists[kListDividingPairs]); }
void delete_all_darters() { object_list_delete_all(object_lists[kListDarters]); }
void delete_all_attractors() { object_list_delete_all(object_lists[kListAttractors]); }
void delete_all_tail_segments() { object_list_delete_all(object_lists[kListTailSegments]); }
void delete_all_kill_markers() { object_list_delete_all(object_lists[kListKillMarkers]); }
void delete_all_gate_posts() { object_list_delete_all(object_lists[kListGatePosts]); }
void delete_all_capture_zones() { object_list_delete_all(object_lists[kListCaptureZones]); }
void delete_all_chain_roots() { object_list_delete_all(object_lists[kListChainRoots]); }
void delete_all_pickups() { object_list_delete_all(object_lists[kListPickups]); }

namespace {

// Indexed by list: the delete-all routine each list's exit runs.
constexpr void (*kDeleteAll[kObjectListCount])() = {
    delete_all_game_objects, delete_all_entities,       delete_all_players,
    delete_all_bullets,      delete_all_shape_ghosts,   delete_all_power_ups,
    delete_all_blasts,       delete_all_chargers,       delete_all_dividing_pairs,
    delete_all_darters,      delete_all_attractors,     delete_all_tail_segments,
    delete_all_kill_markers, delete_all_gate_posts,     delete_all_capture_zones,
    delete_all_chain_roots,  delete_all_pickups,
};

}  // namespace

namespace {
void (*g_exit_trace)(int32_t step) = nullptr;
}  // namespace

void object_exit_set_trace(void (*trace)(int32_t step)) { g_exit_trace = trace; }

void object_list_exit(void* list) {
  auto* sentinel = static_cast<ObjectList*>(list);
  const auto index = static_cast<int32_t>(sentinel - object_lists);
  if (index >= 0 && index < kObjectListCount) {
    // The table entry ends in the same `object_list_delete_all` as the other branch, applied to
    // the list with this index.
    kDeleteAll[index]();
  } else {
    object_list_delete_all(*sentinel);
  }
  // Each destructor unlinks its object from every list it is in.
  assert(!sentinel->linked() && "a list still holds members after its delete-all");
  sentinel->unlink();
  if (g_exit_trace != nullptr) g_exit_trace(index);
}

void export_arrays_release_exit(void* record) {
  auto* exports = static_cast<ExportRecord*>(record);
  growable_array_release(exports->scripts);
  growable_array_release(exports->shapes);
  // The step number is 17, one past the last list index, so a trace can tell it from a list.
  if (g_exit_trace != nullptr) g_exit_trace(kExitStepExportArrays);
}

namespace {

void empty_step_exit(void* object) {
  (void)object;
  if (g_exit_trace != nullptr) g_exit_trace(kExitStepEmpty);
}

void export_arrays_construct() {
  globals_atexit(export_arrays_release_exit, &module_export_record());
}

// The index is a template argument because an initializer takes no parameters; each list therefore
// gets its own function.
template <int32_t K>
void object_list_construct() {
  globals_atexit(object_list_exit, &object_lists[K]);
}

void empty_step_construct() { globals_atexit(empty_step_exit, nullptr); }

// List K sits at number 12 + K, in step with ObjectListIndex. As exits run backwards, the class
// lists are emptied before the entity list and the all-objects list, which delete whatever
// remains. A member of the bullet list (15) is gone by the time list 0 (12) is reached.
constexpr GlobalInitializer kInitializers[] = {
    {7, export_arrays_construct},
    {12, object_list_construct<0>},
    {13, object_list_construct<1>},
    {14, object_list_construct<2>},
    {15, object_list_construct<3>},
    {16, object_list_construct<4>},
    {17, object_list_construct<5>},
    {18, object_list_construct<6>},
    {19, object_list_construct<7>},
    {20, object_list_construct<8>},
    {21, object_list_construct<9>},
    {22, object_list_construct<10>},
    {23, object_list_construct<11>},
    {24, object_list_construct<12>},
    {25, object_list_construct<13>},
    {26, object_list_construct<14>},
    {27, object_list_construct<15>},
    {28, object_list_construct<16>},
    {29, empty_step_construct},
};

}  // namespace

InitializerBlock object_list_initializers() { return kInitializers; }

}  // namespace title
