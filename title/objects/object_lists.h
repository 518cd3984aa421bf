// The object lists of the world and its deferred deletion.
//
// Every world object is in the all-objects list, every Entity also in the entity list, and the
// objects of some classes also in a list of their own; the lists are intrusive and circular
// through a sentinel (a node without owner). Nothing is deleted while code may walk over it:
// removal marks the object dead and queues it, and the frame update empties the queue at one
// fixed point. Main thread only; no locks.
#pragma once

#include <cassert>
#include <cstdint>

#include "foundation/global_construction.h"

namespace title {

class GameObject;

// A node of an intrusive circular list. A node in no list is self-linked; a sentinel has no
// owner. One object may hold several nodes, each naming the object as its owner.
template <class Owner>
struct IntrusiveNode {
  Owner* owner;
  IntrusiveNode* next;
  IntrusiveNode* prev;

  void self_link() { next = prev = this; }
  bool linked() const { return next != this; }
  // Appends this node, owned by `o`, at the tail of the list whose sentinel is `list`.
  // A null owner would read as a sentinel and end every walk of the list at this node.
  void append_to(IntrusiveNode& list, Owner* o) {
    assert(o != nullptr && "a list member without an owner");
    assert(list.prev->next == &list && "appending to a list whose tail is broken");
    owner = o;
    next = &list;
    prev = list.prev;
    list.prev->next = this;
    list.prev = this;
  }
  // Asks the cache for the next member's first bytes and for the node after it, without waiting
  // for them: a walk doing a member's work between two steps calls it so that the next member
  // is at hand when reached (the members lie apart, and a frame's vertex writes push them out).
  // A hint only: it reads the next node, never an owner.
  void prefetch_ahead() const {
    const IntrusiveNode* n = next;
    if (n->owner != nullptr) {
      __builtin_prefetch(n->owner);
      __builtin_prefetch(n->next);
    }
  }
  // Takes the node out of its list and leaves it self-linked; harmless on a self-linked node.
  void unlink() {
    // A node whose neighbours do not point back was appended twice or freed while linked;
    // relinking them would splice garbage into the list.
    assert(next->prev == this && prev->next == this && "list node links broken");
    next->prev = prev;
    prev->next = next;
    self_link();
  }
};

using ListNode = IntrusiveNode<GameObject>;
using ObjectList = ListNode;  // a list is its sentinel: first = next, last = prev

// The seventeen lists, by index.
enum ObjectListIndex : int32_t {
  kListAllObjects = 0,
  kListEntities = 1,
  kListPlayers = 2,
  kListBullets = 3,
  kListShapeGhosts = 4,
  kListPowerUps = 5,
  kListBlasts = 6,
  kListChargers = 7,
  kListDividingPairs = 8,
  kListDarters = 9,
  kListAttractors = 10,
  kListTailSegments = 11,
  kListKillMarkers = 12,
  kListGatePosts = 13,
  kListCaptureZones = 14,
  kListChainRoots = 15,
  kListPickups = 16,
};
inline constexpr int32_t kObjectListCount = 17;

// The lists start empty (sentinels self-linked) before any code runs: constant initialisation.
extern ObjectList object_lists[kObjectListCount];

// The deferred-delete queue: a stack through GameObject::deferred_next, last queued first.
extern GameObject* deferred_delete_head;

// Queues o for deletion and sets its dead flag (0x1); does nothing when it is already set.
void object_defer_delete(GameObject* o);
// Deletes the queued objects, last queued first. The head is re-read after each deletion, so an
// object queued by a destructor is deleted in the same call.
void objects_delete_deferred();
// Drops the queue without walking it, then deletes every member of the all-objects list (the
// queued objects are among them, so each is deleted once).
void objects_delete_all();

// Deletes every member of the list from the first: reads the next node before destroying the
// owner, whose destructor unlinks it from this and every other list. An object is deleted once,
// by whichever list reaches it first.
void object_list_delete_all(ObjectList& list);
// Deletes every member from the last toward the first: unlinks the node, then destroys its owner.
void list_call_members(ObjectList& list);

// The delete-all routine of each list.
void delete_all_game_objects();
void delete_all_entities();
void delete_all_players();
void delete_all_bullets();
void delete_all_shape_ghosts();
void delete_all_power_ups();
void delete_all_blasts();
void delete_all_chargers();
void delete_all_dividing_pairs();
void delete_all_darters();
void delete_all_attractors();
void delete_all_tail_segments();
void delete_all_kill_markers();
void delete_all_gate_posts();
void delete_all_capture_zones();
void delete_all_chain_roots();
void delete_all_pickups();

// Exit routine of one list (object = its sentinel): deletes every member, then unlinks the
// sentinel and leaves it self-linked.
void object_list_exit(void* list);
// Exit routine of the data module's export record (object = the record): releases its two
// arrays' blocks; the record stays usable, empty.
void export_arrays_release_exit(void* record);

// Test hook: called after each exit step with the list index, or one of these.
inline constexpr int32_t kExitStepEmpty = -1;
inline constexpr int32_t kExitStepExportArrays = kObjectListCount;
void object_exit_set_trace(void (*trace)(int32_t step));

// The object model's exit-only registrations: the export arrays (index 7), the seventeen lists
// (12..28, list order, so at exit list 16 is emptied first and list 0 last) and an empty exit
// step (29). Each registers its exit routine and builds nothing.
InitializerBlock object_list_initializers();

}  // namespace title
