// Two particle shows of the frame update: the burst when a player begins to appear in a
// single-player game (step 12), and the attract screen's fireworks while no game is played and
// the intro is gone (step 15).
#include "foundation/random.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "flow/frame_steps.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "flow/spawn_placement.h"
#include "objects/enemies/attractor.h"
#include "objects/flow_object_services.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "world/arena.h"
#include "world/effects.h"
#include "world/particle_pool.h"
#include "world/particles.h"

namespace title {

// Last frame's result of AnyPlayerAppearing, kept as 0 or 1 so appear_burst_step can tell the
// first appearing frame from the ones after it.
uint8_t appearing_last_frame = 0;
// Stays in 0 to kAttractCycle - 1 and advances only in frames that pass the guards of
// attract_screen_step, so the show resumes where it stopped.
int32_t attract_counter = 0;

namespace {

// The list ends at a node with a null owner, so an empty list gives false. A player flagged both
// appearing and dead does not count.
bool AnyPlayerAppearing() {
  for (const ListNode* n = object_lists[kListPlayers].next; n->owner != nullptr; n = n->next) {
    const uint32_t f = n->owner->flags;
    if ((f & kFlagAppearing) != 0 && (f & kFlagDead) == 0) return true;
  }
  return false;
}

}  // namespace

void appear_burst_step() {
  const bool now = AnyPlayerAppearing();
  const bool edge = now && appearing_last_frame == 0;
  // Stored before the early returns: an edge seen in multiplayer or without a leader is used up,
  // and no late burst follows.
  appearing_last_frame = now ? 1 : 0;
  if (!edge || game_state.multiplayer != 0) return;
  const GameObject* leader = player_find_highest();
  if (leader == nullptr) return;
  const Vec4 position{leader->position.x, leader->position.y, kTimerRest, 1.0f};
  const Vec4 colour_a{kBurstColourA, kBurstColourA, kBurstColourB, 1.0f};
  // Both colours share the middle component and swap the outer two.
  const Vec4 colour_b{kBurstColourB, kBurstColourA, kBurstColourA, 1.0f};
  for (int32_t round = 0; round < kBurstRounds; ++round) {
    for (int32_t i = 0; i < kBurstRoundLarge; ++i) {
      Vec4 r{};
      rng_vec3_in_sphere(r, game_rng, kBurstRadiusA);
      const Vec4 velocity{r.x, r.y, r.z * kFlashDecay, r.w * kTimerRest};
      particle_alloc(position, velocity, colour_a);
    }
    for (int32_t i = 0; i < kBurstRoundSmall; ++i) {
      Vec4 velocity{};
      rng_vec3_in_sphere(velocity, game_rng, kBurstRadiusB);
      particle_alloc(position, velocity, colour_b);
    }
  }
}

void attract_screen_step() {
  if (session_is_in_game() != 0 || intro_active != 0 || attract_screen.value == 0) {
    return;
  }
  // True once per cycle, so at most one attractor is made per kAttractCycle counted frames.
  if (attract_counter == 0 && attract_attractors.value != 0) {
    const float s1 = rng_float_signed(game_rng, 1.0f);
    const float s2 = rng_float_signed(game_rng, 1.0f);
    // The first number drawn scales y and the second x; reordering the draws would change the
    // positions a given random sequence yields.
    const Point2 p{arena_extent_x * kAttractSpread * s2, arena_extent_y * kAttractSpread * s1};
    if (Attractor* a = world_alloc<Attractor>(p)) attractor_make_attract(*a);
  }
  // Bursts come on even counts: 0, 2, 4. An odd kAttractCycle would put two burst frames side by
  // side at the wrap.
  if (attract_counter % 2 == 0) {
    for (int32_t i = 0; i < kAttractBursts; ++i) {
      Point2 p{};
      arena_point_away_from_players(p, kTimerRest);
      effect_emit_plain_burst(Vec4{p.x, p.y, kTimerRest, kTimerRest}, kAttractBurstParticles,
                              kFireworkSpeed);
    }
  }
  attract_counter = (attract_counter + 1) % kAttractCycle;
}

}  // namespace title
