// GameObject: the base of every world object (players, enemies, shots, blasts, pickups, markers,
// ghosts). It holds what every object has, keeps the object in the all-objects list from
// construction to destruction, and carries the deferred-delete link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/vector_types.h"
#include "objects/object_lists.h"
#include "objects/type_ids.h"

namespace title {

// Bits of GameObject::flags that the object model itself sets or reads.
enum ObjectFlag : uint32_t {
  kFlagDead = 0x1,              // queued for deferred deletion; walkers skip it
  kFlagPlayer = 0x2,
  kFlagHarmful = 0x4,           // touching it hurts a player
  kFlagAlwaysMoves = 0x8,       // moves while enemies are frozen; always wall-tested
  kFlagAppearing = 0x10,
  kFlagHeavyPull = 0x20,        // an Attractor pulls it by the heavy rule (other Attractors)
  kFlagNoPlayerContact = 0x40,
  kFlagPushExempt = 0x80,       // an Attractor's push passes over it (ghosts)
  kFlagEntity = 0x100,
  kFlagCustomDraw = 0x400,
  kFlagAfterMove = 0x800,
  kFlagFieldExempt = 0x1000,    // neither pushed nor pulled by an Attractor (pickups)
  kFlagNeverSwallowed = 0x2000,  // an Attractor never swallows it (other Attractors)
  kFlagTargeted = 0x4000,       // others may hold it in `target`; its destruction clears them
  kFlagCounted = 0x10000,       // counted in the active-enemy count
  kFlagNoAppearEffect = 0x40000,
  kFlagNoParticleHash = 0x400000,  // kept out of the particles' collision hash
  kFlagNoWallTest = 0x800000,
  kFlagPreDraw = 0x01000000,
};

class GameObject {
 public:
  // Appends the object at the tail of the all-objects list; classes set flags, colour, size,
  // radius and outline after it.
  GameObject(const Point2& position, ObjectType type_id);
  // Unlinks the all-objects node (and leaves it self-linked).
  virtual ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Every object's memory is a recycled block of its size (object_memory.h), so a steady game
  // makes and drops objects without reaching the heap. The sized delete receives the size of the
  // whole object through the virtual destructor.
  static void* operator new(std::size_t bytes);
  static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* block, std::size_t bytes) noexcept;
  static void operator delete(void*, void*) noexcept {}

  // Runs the destructor chain and, when `free` is set, releases the memory. The object must
  // come from world_alloc when `free` is set; deletion paths always pass true.
  void destroy(bool free);

  virtual void pre_draw() {}
  virtual void draw() {}
  virtual void update() {}
  virtual void after_move() {}
  // Called with the unit normal handed over by the wall test. Base: nothing.
  virtual void wall_contact(const Point2& normal);

  // The kill facts: the few fields of particular classes that the kill award, the drops and the
  // ghosts read. Readers test the type id first and never cast; the class of that type answers,
  // so the model names no class above it. Base: "none" (every reader asks only its own type).
  // An Attractor's swallowed count (kTypeAttractor).
  virtual int32_t kill_fact_swallowed() const { return 0; }
  // A TailSegment's number along its tail (kTypeTailSegment).
  virtual int32_t kill_fact_segment_number() const { return 0; }
  // Whether a GatePost leads its pair, and its partner (kTypeGatePost; null when unpaired).
  virtual bool kill_fact_gate_leader() const { return false; }
  virtual GameObject* kill_fact_gate_partner() const { return nullptr; }
  // A Bullet's gate charge (kTypeBullet): above 0 after crossing a gate beam.
  virtual int32_t kill_fact_gate_charge() const { return 0; }
  // A Blast's kind (kTypeBlast): 0 bomb, 1 gate, 2 attractor.
  virtual int32_t kill_fact_blast_kind() const { return 0; }
  // A Wanderer's variant byte (kTypeWanderer).
  virtual uint8_t kill_fact_wanderer_variant() const { return 0; }

  bool dead() const { return (flags & kFlagDead) != 0; }

  Point2 position;
  Point2 velocity{0.0f, 0.0f};   // units per second
  float angle = 0.0f;            // about the view axis, radians
  Point2 size{1.0f, 1.0f};       // draw scale of the outline or shape
  float radius = 0.0f;           // contact radius
  uint32_t flags = 0;
  Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  float appear_progress = 0.0f;  // 0 to 1 while appearing
  int32_t outline_count = 0;     // points in `outline`, two per segment
  const Point2* outline = nullptr;  // the class's fallback outline; never the object's
  ObjectType type_id;
  GameObject* target = nullptr;  // what this object is bound to; the class says what; not owned
  ListNode node;                 // membership in the all-objects list
  GameObject* deferred_next = nullptr;
};

// The standard wall bounce: velocity -= n (velocity . n) `wall_bounce_factor`; the wall test has
// already moved the object back inside.
void object_wall_bounce(GameObject& o, const Point2& n);

// Reflects the normal component fully: the bounce keeps the speed.
inline constexpr float wall_bounce_factor = 2.0f;
// The appear rings' fold (the data pools it with the wall bounce).
inline constexpr float appear_ring_fold = 2.0f;
static_assert(wall_bounce_factor == 2.0f && appear_ring_fold == 2.0f);

// A 32-bit random word taken as unsigned, times this, is a fraction in [0, 1).
inline constexpr float random_word_scale = 0x1p-32f;
static_assert(random_word_scale == 1.0f / 4294967296.0f);
// The same word times this, minus 1, is a value in [-1, 1).
inline constexpr float random_signed_scale = 0x1p-31f;

// The squash-and-stretch pulse of the pulsing enemies: radians of phase per second, and how far
// the two size factors swing from 1.
inline constexpr float pulse_rate = 6.0f;
inline constexpr float pulse_amplitude = 0.12f;

}  // namespace title
