// What the game objects ask of the game flow above them: kills and collections feed the spawn
// pacing and the wave script's current stage, a bomb or a death eases the pacing, a player's
// command ends the game, awards are granted; and three reads of the session and its users. The
// objects link nothing of the flow: the flow installs its routines here at start-up
// (flow/flow_calls_install.h). Until then each call does nothing and the reads answer "no
// award held", "no game shown" and the default options, which is what the objects' own tests run
// on. Main thread only.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

struct FlowCalls {
  // The spawn directors' running kill weight, by the victim's type.
  void (*add_kill_weight)(const GameObject* victim);
  // A harmful victim counted into the wave script's current stage.
  void (*count_stage_kill)(const GameObject* victim);
  // Collected value added to the directors' pacing counter, and to the current stage's.
  void (*add_collected)(int32_t value);
  void (*add_stage_collected)(int32_t value);
  // After a bomb: the pacing eases. After a player's death in the timed mode: the pacing drops.
  void (*pacing_relief)();
  void (*pacing_on_player_death)();
  // Starts the game-over hold with the reason (the flow's rules decide whether it may).
  void (*begin_game_over)(int32_t reason);
  // Grants award bits to a player slot, with the award flags.
  void (*award)(int32_t slot, uint32_t bits, uint32_t flags);
  // The achievement bits the session owner's user already holds.
  uint32_t (*owner_awards)();
  // A game is playing or paused, or holds its last picture.
  bool (*game_shown)();
  // The option word (control_options.h) of the user playing on the pad.
  uint32_t (*pad_options)(int32_t pad);
};

// The routines in force.
FlowCalls& flow_calls();
// Puts the do-nothing defaults back (the objects' tests call it in their tear-down).
void flow_calls_reset();

}  // namespace title
