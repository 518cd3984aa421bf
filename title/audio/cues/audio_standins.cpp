// Stand-ins for the audio routines until they are built. When the cue manager lands its real
// routine, delete its stand-in here in the same commit.
#include "audio/cues/audio_level_slots.h"
#include "audio/cues/audio_services.h"
#include "audio/engine/engine_lifecycle.h"
#include "foundation/standin_report.h"

namespace title {

// The engine is real; the banks and cues that follow it in start-up are not built yet.
void audio_init() {
  audio_engine_startup();
  standin_note("audio");
}
void audio_update() {}
void audio_shutdown() { audio_engine_shutdown(); }
void audio_play_cue(int32_t cue_id) { (void)cue_id; }
void audio_set_paused(int32_t paused) { (void)paused; }
// No level controls yet: the reports go nowhere.
void audio_level_slot_report(const void* key, int32_t level) {
  (void)key;
  (void)level;
}

}  // namespace title
