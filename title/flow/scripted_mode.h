// The scripted mode (game mode 2) and the spawning as the game flow calls them. The other modes'
// director is in director.h.
#pragma once

#include <cstdint>

#include "flow/flow_constants.h"
#include "foundation/vector_types.h"

namespace title {

// Per frame in mode 2 while gameplay is not held: the wave script.
void scripted_mode_update();
// True once the last stage is over and the mode waits for a press.
bool scripted_mode_finished();
// The wave-script mode's value the audio update sends as control 15.
int32_t scripted_mode_get_value();
// The timed director (mode 0), while a player is alive; the other modes' director is
// director_update (director.h), and spawn_state_reset (spawn_pacing.h) puts the pacing, the
// directors and the wave script back to their start at every world reset.
void timed_director_update();

// The debug commands of the test spawns and the director (the scripted mode's are below).
void test_spawn_random_positions(int32_t argument);
void test_spawn_edge_line_0(int32_t argument);
void test_spawn_edge_line_1(int32_t argument);
void test_spawn_edge_line_2(int32_t argument);
void test_spawn_edge_line_3(int32_t argument);
void test_spawn_rings_around_lead(int32_t argument);
void test_spawn_nothing(int32_t argument);
void test_spawn_row_across_lead(int32_t argument);
void director_debug_bump(int32_t argument);

// --- The scripted mode ------------------------------------------------------------------------
// Twenty stages, one wave script each. Between stages the stage map shows the run and zooms into
// the next stage; a stage ends cleared (every command ran, no enemy left), failed (every player
// was down at once) or timed out (the stage clock reached stage_time_limit). After the last stage,
// or when the game ends early, a closing phase hands over to the game's end sequence.

inline constexpr int32_t kStageCount = 20;

// Controller states.
enum ScriptedModeState : int32_t {
  kStageIntro = 0,      // the map flies in; stage 0 goes straight to the zoom
  kStageAnnounced = 1,  // the next stage is highlighted
  kStageZoom = 2,       // the view zooms into the stage's panel
  kStagePlaying = 3,
  kStageOver = 4,       // waits for the stage's pickups to go
  kRunDone = 5,         // every stage played
  kRunClosing = 6,      // the map's last look; then the end sequence takes over
};

// Stage grades.
inline constexpr int32_t kGradeNotPlayed = 0;
inline constexpr int32_t kGradeCleared = 1;
inline constexpr int32_t kGradeFailed = 2;
inline constexpr int32_t kGradeTimedOut = 3;

// Awards of a whole run (single player only).
inline constexpr uint32_t kAwardRunFinished = 4;
inline constexpr uint32_t kAwardRunPattern = 8;

// Map times (seconds of the stage map's clock) and rates of the controller.
inline constexpr float kFirstStageDelay = 1.5f;  // before the first stage zooms in: the map has settled
inline constexpr float kStageIntroDelay = 0.5f;  // before a later stage is announced
inline constexpr float kAnnounceTime = 2.0f;     // an announced stage, or the run's end, moves on
inline constexpr float kBeatLevel = 0.5f;  // a beat this loud moves them on earlier
inline constexpr float kMapZoomRate = 1.25f;     // zoom per second: 0.8 s into a panel
inline constexpr float kClosingTime = 3.0f;      // the closing phase
// Seconds an ended stage waits for its pickups before the ones still homing on a player expire:
// the longest life of a free pickup in this mode (a player's drop lives twice as long).
inline constexpr float kStageOverPickupWait = 8.0f;

// Counted per stage: the grade when it ended, its totals when it began, what was collected and
// killed while it ran.
struct StageRecord {
  int32_t grade;
  int32_t expected_value;  // sum of the commands' expected values
  int32_t scheduled;       // sum of the commands' counts
  int32_t collected;       // values of the pickups collected
  int32_t kills;
};
extern StageRecord script_stage_records[kStageCount];

struct ScriptCursor;
extern int32_t shown_stage;  // the stage the map shows as current; 20 once all are done
extern int32_t mode_state;   // a ScriptedModeState
extern float stage_over_clock;  // seconds the ended stage has waited for its pickups
ScriptCursor& script_cursor();

// Once per frame in mode 2 (gameplay_update): the controller's step, then the map's animation
// or the due commands.
void scripted_mode_update();
// At every game start: records zero, the cursor at start_stage, the map reset, state 0.
void scripted_mode_reset();
// True in states 5 and 6: the player may skip the closing phase.
bool scripted_mode_finished();
// shown_stage, for audio control 15.
int32_t scripted_mode_get_value();
// Enemies (killed with their effects when a player leads, else removed) and enemy shots leave
// the arena; Blasts too when also_blasts is not 0.
void clear_all_enemies(uint8_t also_blasts);
// Ends the current stage with the grade: cues, the arena cleared, state 4, every slot may rejoin.
void stage_finish(int32_t grade);
// The same with the grade fixed; the debug command entries hold them.
void stage_finish_cleared(int32_t argument);
void stage_finish_failed(int32_t argument);
void stage_finish_timeout(int32_t argument);
// Loads the current stage's script and writes its totals into the stage's record.
void stage_begin();
// On to the next stage, or to state 5 and the run's awards after the last; resets the map.
void stage_advance();
// Runs the commands due this frame: up to the next wait that has not run down.
void script_run_commands();

}  // namespace title
