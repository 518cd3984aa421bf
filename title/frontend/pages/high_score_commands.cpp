#include "frontend/pages/high_score_commands.h"

#include "flow/high_scores.h"
#include "flow/session.h"
#include "foundation/random.h"
#include "online/user_slots.h"

namespace title {

namespace {

// A game of n steps scores 50 points a step times a factor that grows by 0, 1 or 2 each step.
constexpr int64_t kPointsPerStep = 50;
constexpr int64_t kScoreRounding = 5;

int32_t step_count(int32_t size) {
  switch (size) {
    case 0:
      return 11 + int32_t(rng_next_u32(game_rng) % 90);
    case 1:
      return 201 + int32_t(rng_next_u32(game_rng) % 300);
    case 2:
      return rng_int_range(game_rng, 1000, 1500) + 1;
    default:
      return 0;
  }
}

}  // namespace

void high_score_insert_random(int32_t size) {
  const int32_t n = step_count(size);
  int64_t sum = 0;
  int32_t factor = 1;
  for (int32_t i = 0; i < n; ++i) {
    sum += kPointsPerStep * factor;
    factor += int32_t(rng_next_u32(game_rng) % 3);
  }
  const int64_t score = sum / kScoreRounding * kScoreRounding;
  high_score_insert_for_mode(score, factor, user_slot_get(session_get_owner())->name);
}

}  // namespace title
