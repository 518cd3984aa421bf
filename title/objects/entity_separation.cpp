/*
 * Pushes overlapping entities apart by changing velocities, never positions, so the grid lists
 * stay as they are during the walk. The three public functions differ just in which partners of
 * another type they admit; all run the same search over the grid cells around the entity. Cells
 * narrow down the candidates, and the radii then decide whether a pair overlaps.
 */
#include <cmath>

#include "foundation/random.h"
#include "objects/entity.h"
#include "runtime/kernel/crt.h"

namespace title {

namespace {

// Who besides e's own type counts as a partner, and how a partner of that kind is treated.
enum class Extra { kNone, kPlayers, kObject };

int32_t GridIndex(float v) {
  // A cell is 32 units wide, so 70 falls in column 2. The mask wraps coordinates beyond the grid,
  // -1 landing in the last cell, and needs a power-of-two side.
  return (zev::kernel::crt::ToInt32Saturating(v) >> 5) & (kCellGridSide - 1);
}

// Inclusive wrapped span from `first` to `last`.
int32_t SpanOf(int32_t first, int32_t last) {
  // Were the side 64, a span from 62 to 1 would be ((1 - 62) & 63) + 1 = 4 cells: 62, 63, 0 and 1.
  // The result never exceeds the side, so no cell is visited twice.
  return ((last - first) & (kCellGridSide - 1)) + 1;
}

void Kick(GameObject& o) {
  Point2 kick;
  rng_point_in_square(kick, game_rng, 1.0f);
  o.velocity.x += kick.x;
  o.velocity.y += kick.y;
}

void Separate(Entity& e, float search_radius, float strength, Extra extra, GameObject* other) {
  if (entity_cell_grid == nullptr) return;
  const float x = e.position.x;
  const float y = e.position.y;
  const int32_t col0 = GridIndex(x - search_radius);
  const int32_t row0 = GridIndex(y - search_radius);
  const int32_t cols = SpanOf(col0, GridIndex(x + search_radius));
  const int32_t rows = SpanOf(row0, GridIndex(y + search_radius));
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t row = (row0 + r) & (kCellGridSide - 1);
    for (int32_t c = 0; c < cols; ++c) {
      const int32_t col = (col0 + c) & (kCellGridSide - 1);
      CellGridNode& head = entity_cell_grid[row * kCellGridSide + col];
      // The list is circular and its head is a sentinel without an entity, so the walk stops on
      // returning to it.
      for (CellGridNode* n = head.next; n != &head; n = n->next) {
        auto* o = static_cast<Entity*>(n->owner);
        if (o == &e) continue;
        // A partner that is not of e's type is held still: e takes the whole correction.
        bool held = false;
        if (o->type_id != e.type_id) {
          if (extra == Extra::kPlayers && (o->flags & kFlagPlayer) != 0) {
            held = true;
          } else if (extra == Extra::kObject && o == other) {
            held = true;
          } else {
            continue;
          }
        }
        const float s = e.radius + o->radius;
        const float dx = o->position.x - x;
        const float dy = o->position.y - y;
        const float q = dx * dx + dy * dy;
        // Compares squares to avoid a root for pairs that do not touch. Written as a negation, it
        // also skips a pair whose distance is NaN.
        if (!(q < s * s)) continue;
        // The limit is a distance of 0.01; below it the divisions by dist would give no useful
        // direction.
        if (q < entity_separation_min_dist2) {
          Kick(e);
          if (!(held && extra == Extra::kObject)) Kick(*o);
          continue;
        }
        const float dist = std::sqrt(q);
        // With radii of 14 each, a distance of 20 and a strength of 1, the overlap is 8 and p is
        // 4. A free pair gets 4 each way; against a held partner e takes all 8, so the relative
        // push is the same.
        const float p = strength * (s - dist) * entity_separation_share;
        const float px = p * dx / dist;
        const float py = p * dy / dist;
        if (held) {
          e.velocity.x -= px + px;
          e.velocity.y -= py + py;
        } else {
          e.velocity.x -= px;
          e.velocity.y -= py;
          o->velocity.x += px;
          o->velocity.y += py;
        }
      }
    }
  }
}

}  // namespace

void entity_separate_same_type(Entity& e, float search_radius, float strength) {
  Separate(e, search_radius, strength, Extra::kNone, nullptr);
}

void entity_separate_same_type_or_players(Entity& e, float search_radius, float strength) {
  Separate(e, search_radius, strength, Extra::kPlayers, nullptr);
}

void entity_separate_same_type_or(Entity& e, float search_radius, float strength,
                                  GameObject* extra) {
  Separate(e, search_radius, strength, Extra::kObject, extra);
}

}  // namespace title
