// One frame of the game: the 22 steps in their order. A frame in which the session's input is
// blocked (paused, the input-block switch, free look) runs only the first and the last step, so
// the clock, the objects, every countdown, the grid and the particles stand still.
#include "flow/audio_controls/audio_control_update.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "flow/frontend_calls.h"
#include "objects/player/blast.h"
#include "objects/player/bullet_hits.h"
#include "objects/enemy_count.h"
#include "flow/flow_constants.h"
#include "flow/frame_steps.h"
#include "flow/game_flow.h"
#include "objects/game_log.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "flow/spawn_pacing.h"
#include "objects/flow_object_services.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/game_object.h"
#include "objects/enemies/gate_crossing.h"
#include "objects/kill_marker.h"
#include "objects/object_lists.h"
#include "objects/object_update.h"
#include "objects/pickup.h"
#include "objects/roster/world_sources_fill.h"
#include "render/batch/glow_line_queue.h"
#include "foundation/frame_clock.h"
#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "world/world_frame.h"

namespace title {

namespace {

void (*step_observer)(int32_t step) = nullptr;

void Step(int32_t n) {
  if (step_observer != nullptr) step_observer(n);
}

// Updates every member of the list that carries none of `skip`. The successor is read after the
// owner's update, so an object linked behind the cursor during the walk is updated this frame.
void UpdateMembers(ObjectList& list, uint32_t skip) {
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    n->prefetch_ahead();  // a hint: the walk still steps to whatever follows after the update
    if ((n->owner->flags & skip) == 0) object_update(*n->owner);
  }
}

int32_t CountObjects() {
  int32_t n = 0;
  for (const ListNode* p = object_lists[kListAllObjects].next; p->owner != nullptr; p = p->next) {
    ++n;
  }
  return n;
}

void GameClockStep() {
  const int32_t before = zev::kernel::crt::ToInt32Saturating(game_state.game_clock);
  game_state.game_clock += frame_time;
  if (session_is_in_game() == 0) return;
  const int32_t after = zev::kernel::crt::ToInt32Saturating(game_state.game_clock);
  if (after == before) return;
  if (game_state.game_mode == kGameModeTimed) audio_play_cue(kCueClockSecond);
  if (zev::kernel::LogEnabled(game_log_category(), zev::kernel::LogLevel::kTrace)) {
    const SideRecord& s = game_state.sides[0];
    TITLE_LOG_TRACE(game_log_category(),
                    "second %d: clock %.3f, objects %d, active enemies %d, score %llu, lives %d, "
                    "bombs %d, level %d",
                    after, static_cast<double>(game_state.game_clock), CountObjects(), active_enemy_count,
                    static_cast<unsigned long long>(s.score), s.lives, s.bombs,
                    spawn_pacing.level);
  }
}

void CountDisplayTimersStep() {
  for (int32_t s = 0; s < game_state.slot_count && s < kMaxPlayerSlots; ++s) {
    const float t = game_state.slots[s].count_display_timer - frame_time;
    game_state.slots[s].count_display_timer = t >= 0.0f ? t : kTimerRest;
  }
}

}  // namespace

void game_frame_set_step_observer(void (*observer)(int32_t step)) { step_observer = observer; }

void game_frame_update() {
  Step(1);
  frontend_calls().update();
  Step(2);
  if (session_input_blocked() == 0) {
    Step(3);
    glow_line_queue_clear();
    blast_kills_this_frame = 0;
    Step(4);
    gameplay_update();
    Step(5);
    GameClockStep();
    Step(6);
    kill_markers_expire();
    Step(7);
    objects_delete_deferred();
    Step(8);
    UpdateMembers(object_lists[kListPlayers], kFlagDead);
    Step(9);
    UpdateMembers(object_lists[kListAllObjects], kFlagDead | kFlagPlayer);
    Step(10);
    bullets_update_all();
    gate_posts_update();
    pickups_update();
    power_up_touch_pass();
    Step(11);
    for (int32_t j = 0; j < game_state.side_count && j < kMaxSides; ++j) {
      game_state.sides[j].lives_flash *= kFlashDecay;
      game_state.sides[j].bombs_flash *= kFlashDecay;
    }
    Step(12);
    appear_burst_step();
    Step(13);
    audio_update_level_controls();
    Step(14);
    view_update_step();
    Step(15);
    attract_screen_step();
    Step(16);
    arena_sweep_step();
    Step(17);
    if (game_state.multiplayer != 0) lead_change_step();
    Step(18);
    if (session_is_in_game() != 0 && !session_gameplay_held()) {
      joins_step();
      end_conditions_step();
    }
    Step(19);
    CountDisplayTimersStep();
    Step(20);
    score_achievements_check();
    // The world's frame opens with the effect colour phase, so step 20's second half and step 21
    // (grid begin, particle workers, grid end) run together here.
    Step(21);
    world_sources_collect(world_sources);
    world_frame_run();
  }
  Step(22);
  award_conditions_check();
}

}  // namespace title
