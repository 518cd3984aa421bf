// The Blasts' sweeps, run from an explicit stack of resumable cursors. A sweep started inside a
// visit (a killed entity's own Blast) runs to its end before the visitor's code goes on, as a
// nested call would. One spawner may instead queue its sweep: the Attractor, whose Blast is its
// kill's last act, so that nothing of the visitor is left to run when the queued sweep takes
// over. A cluster of N Attractors then nests N sweeps on the cursor stack while the native stack
// stays flat, and the visits, their order and so the random draws are still those of the nested
// calls; the rule that nothing follows a queued spawn is checked in debug builds.
#include <algorithm>
#include <cassert>
#include <vector>

#include "foundation/random.h"

#include "objects/actor_math.h"
#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/cell_walk.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/entity.h"
#include "objects/enemies/gate_post.h"

namespace title {

namespace {

struct SweepRule {
  ObjectType excluded_type;  // besides CaptureZones; kTypeNone when none
  bool overlap;              // circles overlap, else the centre must be inside
  bool attractors_hit;       // Attractors get `hit` and are not counted
};

constexpr SweepRule kBombRule{kTypeNone, false, false};
constexpr SweepRule kGateRule{kTypeGatePost, true, false};
constexpr SweepRule kAttractorRule{kTypeNone, true, true};

// A shot's circle never exceeds the entity bound either.
static_assert(shot_radius <= entity_radius_bound && enemy_shot_radius <= entity_radius_bound);

enum SweepPass : uint8_t { kPassEntities, kPassShots, kPassDone };

// One sweep's place in its walk: the entity grid's square, then the bullet grid's; the member it
// visited last (its successor is read only when the cursor resumes, as a nested call's caller
// reads it only after the call returns).
struct SweepCursor {
  SweepRule rule;
  KillInfo info;
  Point2 centre;
  float radius;
  SweepPass pass;
  bool started;  // the first cell is read when the sweep first runs, not when it is queued
  bool advance;  // `node` was visited; move past it before the next visit
  int32_t col_first, col_last, row_first, row_last;
  int32_t row, col;
  const CellGridNode* head;  // the current cell's head
  const CellGridNode* node;  // the member visited last, or the first to visit
  int32_t queued_at_word;    // the generator's place when the sweep was queued (the check)
};

std::vector<SweepCursor> sweep_stack;
bool sweep_running = false;
bool queue_next = false;  // the next sweep started inside a visit waits for the visit to end
size_t sweep_peak_depth = 0;
// Enough for any ordinary frame; a deep cascade grows it once and keeps it.
constexpr size_t kSweepStackReserve = 64;

const CellGridNode* GridOf(SweepPass pass) {
  return pass == kPassEntities ? entity_cell_grid : bullet_cell_grid;
}

// Points the cursor at the first cell of its pass's square (or finishes the pass).
void StartPass(SweepCursor& c) {
  const CellGridNode* grid = GridOf(c.pass);
  if (grid == nullptr) {
    c.pass = c.pass == kPassEntities ? kPassShots : kPassDone;
    if (c.pass != kPassDone) StartPass(c);
    return;
  }
  // Overlap tests reach members centred up to their radius outside the circle.
  const float reach = c.rule.overlap ? c.radius + entity_radius_bound : c.radius;
  c.col_first = cell_walk_index(c.centre.x - reach);
  c.col_last = cell_walk_index(c.centre.x + reach);
  c.row_first = cell_walk_index(c.centre.y - reach);
  c.row_last = cell_walk_index(c.centre.y + reach);
  c.row = c.row_first;
  c.col = c.col_first;
  c.head = &grid[c.row * kCellGridSide + c.col];
  c.node = c.head->next;
  c.advance = false;
}

// Moves the cursor to its next member; false when the sweep is over.
bool Advance(SweepCursor& c) {
  if (!c.started) {
    c.started = true;
    StartPass(c);
  }
  if (c.pass == kPassDone) return false;
  if (c.advance) {
    c.node = c.node->next;
    c.advance = false;
  }
  while (c.node == c.head) {
    if (c.col != c.col_last) {
      c.col = (c.col + 1) & (kCellGridSide - 1);
    } else if (c.row != c.row_last) {
      c.row = (c.row + 1) & (kCellGridSide - 1);
      c.col = c.col_first;
    } else {
      c.pass = c.pass == kPassEntities ? kPassShots : kPassDone;
      if (c.pass == kPassDone) return false;
      StartPass(c);
      if (c.pass == kPassDone) return false;
      continue;
    }
    c.head = &GridOf(c.pass)[c.row * kCellGridSide + c.col];
    c.node = c.head->next;
  }
  return true;
}

// One member under the sweep. May start further sweeps (pushed above this cursor); the cursor is
// passed by value, since pushing may move the stack.
void Visit(const SweepCursor c, void* member) {
  const Point2& centre = c.centre;
  const float r = c.radius;
  if (c.pass == kPassEntities) {
    Entity& e = *static_cast<Entity*>(member);
    if ((e.flags & (kFlagDead | kFlagPlayer | kFlagAppearing)) != 0) return;
    if (e.type_id == kTypeCaptureZone || e.type_id == c.rule.excluded_type) return;
    const float dx = e.position.x - centre.x;
    const float dy = e.position.y - centre.y;
    const float limit = c.rule.overlap ? r + e.radius : r;
    if (dx * dx + dy * dy > limit * limit) return;
    if (c.rule.attractors_hit && e.type_id == kTypeAttractor) {
      e.hit(c.info);
    } else {
      e.kill(c.info);
      ++blast_kills_this_frame;
    }
    return;
  }
  Bullet& b = *static_cast<Bullet*>(member);
  if ((b.flags & (kFlagDead | kFlagEnemyShot)) != kFlagEnemyShot) return;
  const float dx = b.position.x - centre.x;
  const float dy = b.position.y - centre.y;
  const float limit = c.rule.overlap ? r + b.radius : r;
  if (dx * dx + dy * dy <= limit * limit) object_defer_delete(&b);
}

// Runs the cursors above `floor` until none is left.
void Drive(size_t floor) {
  while (sweep_stack.size() > floor) {
    SweepCursor& top = sweep_stack.back();
    if (!Advance(top)) {
      sweep_stack.pop_back();
      continue;
    }
    top.advance = true;
    const SweepCursor snapshot = top;
    [[maybe_unused]] const size_t depth = sweep_stack.size();
    Visit(snapshot, snapshot.node->owner);
    // A sweep queued by this visit takes over now: the visitor must have drawn nothing since.
    assert(sweep_stack.size() <= depth + 1);
    assert(sweep_stack.size() == depth || sweep_stack.back().queued_at_word == game_rng.index);
  }
}

void Sweep(const SweepRule& rule, const KillInfo& info, const Point2& centre, float radius) {
  // A process that skipped the start-up (a test) reserves at its first sweep.
  if (sweep_stack.capacity() == 0) blast_sweeps_reserve();
  const bool queued = queue_next;
  queue_next = false;
  SweepCursor c{};
  c.rule = rule;
  c.info = info;
  c.centre = centre;
  c.radius = radius;
  c.pass = kPassEntities;
  c.started = false;
  c.queued_at_word = game_rng.index;
  sweep_stack.push_back(c);
  sweep_peak_depth = std::max(sweep_peak_depth, sweep_stack.size());
  if (sweep_running) {
    // Queued: the running loop below takes it as soon as the visit that started it returns.
    if (queued) return;
    Drive(sweep_stack.size() - 1);
    return;
  }
  sweep_running = true;
  Drive(0);
  sweep_running = false;
}

}  // namespace

void blast_sweeps_reserve() { sweep_stack.reserve(kSweepStackReserve); }

void blast_sweep_bomb(const KillInfo& info, const Point2& centre, float radius) {
  Sweep(kBombRule, info, centre, radius);
}
void blast_sweep_gate(const KillInfo& info, const Point2& centre, float radius) {
  Sweep(kGateRule, info, centre, radius);
}
void blast_sweep_attractor(const KillInfo& info, const Point2& centre, float radius) {
  Sweep(kAttractorRule, info, centre, radius);
}

void blast_sweep_queue_next(bool queue) { queue_next = queue; }

size_t blast_sweep_peak_depth() { return sweep_peak_depth; }
void blast_sweep_peak_reset() { sweep_peak_depth = 0; }

}  // namespace title
