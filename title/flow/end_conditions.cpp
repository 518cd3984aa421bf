// The sides judged each frame: a new leading side is announced (multiplayer), and the game ends
// by time, by lives, or when the last side still in a versus game also leads on score.
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "flow/flow_constants.h"
#include "flow/game_rules.h"
#include "flow/frame_steps.h"
#include "objects/game_log.h"
#include "flow/game_over.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "flow/session_state_log.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/side_ranking.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// A negative side counts the live players of all sides. The walk ends at a node without an owner,
// not at a null link, so even an empty list must lead to such a node.
int32_t LivePlayers(int32_t side) {
  int32_t n = 0;
  for (const ListNode* p = object_lists[kListPlayers].next; p->owner != nullptr; p = p->next) {
    if (p->owner->dead()) continue;
    if (side < 0 || static_cast<const PlayerBase*>(p->owner)->side == side) ++n;
  }
  return n;
}

// Lives and live players are not the whole test: a side with neither still counts as in while one
// of its slots has in_play set.
bool SideStillIn(int32_t j) {
  if (game_state.sides[j].lives > 0 || LivePlayers(j) > 0) return true;
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    if (game_state.slots[s].side == j && game_state.slots[s].in_play != 0) return true;
  }
  return false;
}

}  // namespace

// Gives the index of the single highest score, or -1 for no sides or a shared top. A later higher
// score lifts a tie: {5, 5, 7} gives 2, while {5, 7, 7} gives -1. Scores are compared as signed
// values.
int32_t leader_scan(const uint64_t* scores, int32_t count) {
  if (count < 1) return -1;
  auto best = static_cast<int64_t>(scores[0]);
  int32_t leader = 0;
  for (int32_t j = 1; j < count; ++j) {
    const auto s = static_cast<int64_t>(scores[j]);
    if (s > best) {
      best = s;
      leader = j;
    } else if (s == best) {
      leader = -1;
    }
  }
  return leader;
}

void lead_change_step() {
  if (game_state.side_count >= 2) {
    uint64_t scores[kMaxSides] = {};
    const int32_t n = game_state.side_count > kMaxSides ? kMaxSides : game_state.side_count;
    for (int32_t j = 0; j < n; ++j) scores[j] = game_state.sides[j].score;
    const int32_t leader = leader_scan(scores, n);
    if (leader != game_state.leader_side) {
      // Stored before the cue, so an unchanged leader is not announced again on the next frame. A
      // tie is stored too, as -1.
      game_state.leader_side = leader;
      int32_t number = -1;
      bool first = true;
      for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
        if (game_state.slots[s].side != leader) continue;
        if (first) {
          number = game_state.slots[s].player_number;
          first = false;
        } else if (s <= number) {
          number = s;
        }
      }
      // The number is still -1 when no slot belongs to the leading side, and then nothing plays.
      // The upper bound keeps the offset within four cues.
      if (number >= 0 && number <= 3) audio_play_cue(cue_in_run(kCueLeadPlayer1, number));
    }
  }
  sides_assign_ranks();
}

void end_conditions_step() {
  GameState& g = game_state;
  bool end = false;
  bool winner = false;
  // Written as a negation so that a clock exactly at the limit ends the game.
  if (g.end_condition == 2) end = !(g.time_limit > g.game_clock);
  if (g.end_condition == 0) {
    // Live players, slots in play and spare lives are added up, and the game goes on while any of
    // them remains.
    int32_t count = LivePlayers(-1);
    for (int32_t s = 0; s < g.slot_count && s < kMaxPlayerSlots; ++s) count += g.slots[s].in_play;
    for (int32_t j = 0; j < g.side_count && j < kMaxSides; ++j) count += g.sides[j].lives;
    end = count < 1;
  }
  if (g.multiplayer != 0 && g.side_count >= 2 && g.end_condition == 0) {
    const int32_t n = g.side_count > kMaxSides ? kMaxSides : g.side_count;
    int32_t in_count = 0;
    int32_t w = -1;
    for (int32_t j = 0; j < n; ++j) {
      if (SideStillIn(j)) {
        ++in_count;
        w = j;
      }
    }
    // With exactly one side left, w is that side. It must beat each other score outright: 500
    // against 500 does not end the game.
    if (in_count == 1) {
      bool leads = true;
      for (int32_t j = 0; j < n; ++j) {
        if (j != w && !(static_cast<int64_t>(g.sides[w].score) >
                        static_cast<int64_t>(g.sides[j].score))) {
          leads = false;
        }
      }
      if (leads) {
        end = true;
        winner = true;
      } else if (g.last_side_warned == 0) {
        audio_play_cue(kCueLastSideTrailing);
        // Latched so the cue plays once while the last side goes on trying to take the lead.
        g.last_side_warned = 1;
      }
    }
  }
  if (g.end_requested == 0 && !end) return;
  g.end_reached = 1;
  game_end_cues_play(winner);
  // Until this is set the end is only marked. end and winner are locals, so the next call works
  // them out again.
  if (g.game_over_ready != 0) {
    kill_all_enemies_and_shots();
    sides_rank_results();
    session_begin_game_over(kGameOverReasonCommand);
  }
}

}  // namespace title
