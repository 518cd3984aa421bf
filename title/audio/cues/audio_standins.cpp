// Stand-ins for the audio routines until they are built. When the cue manager lands its real
// routine, delete its stand-in here in the same commit.
#include "audio/cues/audio_bank_output.h"
#include "audio/cues/audio_level_slots.h"
#include "audio/cues/audio_services.h"
#include "audio/engine/engine_lifecycle.h"
#include "audio/cues/cue_record.h"
#include "foundation/standin_report.h"
#include "runtime/kernel/log.h"

namespace title {

// The engine is real; the banks and cues that follow it in start-up are not built yet.
void audio_init() {
  audio_engine_startup();
  standin_note("audio");
}
void audio_update() {}
void audio_shutdown() { audio_engine_shutdown(); }
void audio_update_level_controls() {}
// No banks: the beat output rests.
float audio_get_bank3_output0() { return 0.0f; }

namespace {

std::vector<int32_t> cues_played;

uint16_t cue_log_category() {
  static const uint16_t id = zev::kernel::LogCategory("cue");
  return id;
}

}  // namespace

// No banks yet: the cue is recorded and logged, and nothing sounds.
void audio_play_cue(int32_t cue_id) {
  if (cues_played.size() >= kCueRecordLimit) cues_played.clear();
  cues_played.push_back(cue_id);
  TITLE_LOG_DEBUG(cue_log_category(), "cue %d", cue_id);
}

const std::vector<int32_t>& audio_cues_played() { return cues_played; }
void audio_cues_clear() { cues_played.clear(); }
int32_t audio_cue_count(int32_t cue_id) {
  int32_t n = 0;
  for (int32_t c : cues_played) n += c == cue_id ? 1 : 0;
  return n;
}
void audio_set_paused(int32_t paused) { (void)paused; }
// No level controls yet: the reports go nowhere.
void audio_level_slot_report(const void* key, int32_t level) {
  (void)key;
  (void)level;
}

}  // namespace title
