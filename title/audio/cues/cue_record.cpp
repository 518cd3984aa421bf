#include "audio/cues/cue_record.h"

#include "runtime/audio/voices.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

std::vector<int32_t> cues_played;

uint16_t cue_log_category() {
  static const uint16_t id = zev::kernel::LogCategory("cue");
  return id;
}

}  // namespace

void audio_cue_record_append(CueId cue_id) {
  // Room for the whole record at the first cue (pages the system maps as they are written), so a
  // cue posted in play never grows the vector.
  if (cues_played.capacity() < kCueRecordLimit) cues_played.reserve(kCueRecordLimit);
  if (cues_played.size() >= kCueRecordLimit) cues_played.clear();
  cues_played.push_back(cue_number(cue_id));
  TITLE_LOG_DEBUG(cue_log_category(), "cue %d", cue_number(cue_id));
  // A lockstep capture's listen checks find each cue's moment in the WAV by this.
  if (zev::audio::xaudio_lockstep_requested() && zev::audio::xaudio_is_open()) {
    TITLE_LOG_DEBUG(cue_log_category(), "cue %d at sample %llu", cue_number(cue_id),
                    static_cast<unsigned long long>(zev::audio::xaudio_statistics().passes *
                                                    zev::audio::kPassFrames));
  }
}

const std::vector<int32_t>& audio_cues_played() { return cues_played; }
void audio_cues_clear() { cues_played.clear(); }
int32_t audio_cue_count(CueId cue_id) {
  int32_t n = 0;
  for (int32_t c : cues_played) n += c == cue_number(cue_id) ? 1 : 0;
  return n;
}

}  // namespace title
