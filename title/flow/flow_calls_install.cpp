/*
 * Fills the shared flow_calls() table with the flow's functions, so the object code can reach them
 * through the table alone.
 */
#include "flow/flow_calls_install.h"

#include "flow/achievement_award.h"
#include "flow/game_rules.h"
#include "flow/session.h"
#include "objects/flow_calls.h"
#include "online/settings_record.h"
#include "online/user_slots.h"

namespace title {

void flow_calls_install() {
  FlowCalls& calls = flow_calls();
  calls.add_kill_weight = gameplay_add_kill_weight;
  calls.count_stage_kill = scripted_mode_count_kill;
  calls.add_collected = gameplay_counter_add;
  calls.add_stage_collected = scripted_mode_stage_add;
  calls.pacing_relief = spawn_pacing_relief;
  calls.pacing_on_player_death = spawn_pacing_on_player_death;
  calls.begin_game_over = session_begin_game_over;
  calls.award = achievement_award;
  // The owner is looked up at each call and not at install time, so the entry follows a change of
  // session owner without a new install.
  calls.owner_awards = [] { return user_slot_get(session_get_owner())->awarded_achievements; };
  calls.game_shown = session_game_shown;
  calls.pad_options = [](int32_t pad) { return settings_for_user(pad)->options; };
}

}  // namespace title
