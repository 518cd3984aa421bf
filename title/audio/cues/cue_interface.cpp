/*
 * Plays cues and sets controls by looking up each bank's handle for an id and passing it to the
 * cue engine with that bank's instance. A play call enters the cue in the record, then visits the
 * lettered and numbered banks; a control call visits those and the master, and goes through a
 * per-bank memory of posted values that drops repeats. Ids are range-checked in the public
 * functions, because the helpers index the handle tables directly. The "defined" tests read only
 * the handle tables, so they work without an engine.
 */
#include "audio/cues/cue_interface.h"

#include <bit>

#include "audio/base/command_ring.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/cue_manager_globals.h"
#include "audio/cues/cue_record.h"
#include "foundation/diag.h"

namespace title {

namespace {

constexpr const char* kCueTraceFormat = "audio cue: %s";
constexpr const char* kUndefinedCueFormat = "audio: cue name '%s' is defined by no bank";
constexpr const char* kUndefinedControlFormat = "audio: control name '%s' is defined by no bank";
constexpr const char* kUndefinedOutputFormat = "audio: output name '%s' is defined by no bank";

// Ids outside their space are ignored: the tables must never be read past their end.
bool InRange(int32_t id, int32_t count) { return id >= 0 && id < count; }

// The id must already be in range. A bank that is not loaded, or holds no handle for the cue, is
// passed over silently, which is how one cue id can sound on several banks or on none.
void PlayOn(AudioBankRecord& bank, CueEngine* engine, int32_t id) {
  if (bank.loaded() && bank.cues[id]) engine->trigger_cue(bank.cues[id], bank.instance);
}

// Posts only a value that differs from the last one posted to this control of this instance
// and engine; a post the full ring refused is not remembered, so the next set tries again.
void SetOn(AudioBankRecord& bank, CueEngine* engine, int32_t id, float value) {
  if (!bank.loaded() || !bank.controls[id]) return;
  PostedControls& posted = bank.posted;
  // A new engine generation makes the remembered posts meaningless, so they are cleared and the
  // next value goes out even if it equals the last one sent to the old engine.
  const uint32_t generation = audio_cue_engine_generation();
  if (posted.generation != generation) {
    posted.clear();
    posted.generation = generation;
  }
  // Comparing bit patterns rather than floats lets a repeated NaN count as unchanged, while 0.0
  // and -0.0 count as different values.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  // One bit per control id, so ids must stay below 32; id 16 uses bit 0x10000.
  const uint32_t mask = 1u << id;
  if ((posted.known & mask) && posted.bits[id] == bits) return;
  if (engine->set_control(bank.controls[id], bank.instance, value)) {
    posted.bits[id] = bits;
    posted.known |= mask;
  } else {
    // Dropping the bit forgets the older value too: after 1.0 is posted and 2.0 is refused, a set
    // back to 1.0 is posted again, not skipped.
    posted.known &= ~mask;
  }
}

// Master, A, B, then 1 to 6: the order every defined test visits.
template <typename Has>
int32_t AnyBank(Has has) {
  // The master counts here although audio_play_cue passes it by, so a cue that only the master
  // holds is reported as defined yet stays silent through that call.
  AudioBanks& banks = audio_banks();
  if (has(banks.master) || has(banks.a) || has(banks.b)) return 1;
  for (AudioBankRecord& bank : banks.numbered) {
    if (has(bank)) return 1;
  }
  return 0;
}

// The table ends at the entry with a null name. Each name is tested by its id, so two names
// sharing an undefined id give two lines.
void ReportUndefined(const AudioNameEntry* table, int32_t (*defined)(int32_t),
                     const char* format) {
  for (const AudioNameEntry* e = table; e->name; ++e) {
    if (!defined(e->id)) diag_printf(format, e->name);
  }
}

}  // namespace

void audio_play_cue(CueId cue_id) {
  // Recorded before the engine and range checks, so the record also holds cues requested while no
  // engine exists.
  audio_cue_record_append(cue_id);
  CueEngine* engine = audio_cue_engine();
  if (!engine) return;
  if (audio_trace_cues.value) {
    // The loop runs on after a match, because several names may share one id and each is printed.
    for (const AudioNameEntry* e = audio_vocabulary().cues; e->name; ++e) {
      if (e->id == cue_number(cue_id)) diag_printf(kCueTraceFormat, e->name);
    }
  }
  const int32_t id = cue_number(cue_id);
  if (!InRange(id, kAudioCueCount)) return;
  AudioBanks& banks = audio_banks();
  PlayOn(banks.a, engine, id);
  PlayOn(banks.b, engine, id);
  for (AudioBankRecord& bank : banks.numbered) PlayOn(bank, engine, id);
}

// Commands stamped during the frame get a floor of the paced start plus the allowance. A start of
// zero, below zero or NaN fails the test and removes the floor, so one from an earlier frame does
// not linger.
void audio_frame_begins(double paced_start_seconds) {
  if (paced_start_seconds > 0.0) {
    audio_command_set_stamp_floor(
        audio_command_stamp_of(paced_start_seconds + kFrameStampAllowanceSeconds));
  } else {
    audio_command_clear_stamp_floor();
  }
}

void audio_place_next_cue(float x) { audio_set_control(kAudioControlEventX, x); }

// The position is posted before the triggers; in the other order the cue would start with the
// previous x. Nothing here puts x back, so later cues keep it until it is set again.
void audio_play_cue_at(CueId cue_id, float x) {
  audio_place_next_cue(x);
  audio_play_cue(cue_id);
}

// Each bank keeps its own memory of posted values, so a post refused for one bank is retried by
// the next call without repeating it on the others.
void audio_set_control(int32_t control_id, float value) {
  CueEngine* engine = audio_cue_engine();
  if (!engine || !InRange(control_id, kAudioControlCount)) return;
  AudioBanks& banks = audio_banks();
  SetOn(banks.a, engine, control_id, value);
  SetOn(banks.b, engine, control_id, value);
  SetOn(banks.master, engine, control_id, value);
  for (AudioBankRecord& bank : banks.numbered) SetOn(bank, engine, control_id, value);
}

float audio_get_bank3_output0() {
  CueEngine* engine = audio_cue_engine();
  AudioBankRecord& bank = audio_numbered_bank(3);
  if (!engine || !bank.loaded() || !bank.outputs[0]) return kAudioOutputFallback;
  return engine->get_output(bank.outputs[0], bank.instance);
}

// Unlike audio_play_cue, this leaves no entry in the cue record and prints no trace.
void audio_bank_play_cue(AudioBankRecord* bank, CueId cue_id) {
  CueEngine* engine = audio_cue_engine();
  const int32_t id = cue_number(cue_id);
  if (engine && bank && InRange(id, kAudioCueCount)) PlayOn(*bank, engine, id);
}

void audio_bank_set_control(AudioBankRecord* bank, int32_t control_id, float value) {
  CueEngine* engine = audio_cue_engine();
  if (engine && bank && InRange(control_id, kAudioControlCount)) {
    SetOn(*bank, engine, control_id, value);
  }
}

// The null and range tests come first in the chain, so the handle table is indexed only with a
// valid id.
int32_t audio_bank_has_cue(const AudioBankRecord* bank, CueId cue_id) {
  const int32_t id = cue_number(cue_id);
  return bank && InRange(id, kAudioCueCount) && bank->cues[id] ? 1 : 0;
}
int32_t audio_bank_has_control(const AudioBankRecord* bank, int32_t id) {
  return bank && InRange(id, kAudioControlCount) && bank->controls[id] ? 1 : 0;
}
int32_t audio_bank_has_output(const AudioBankRecord* bank, int32_t id) {
  return bank && InRange(id, kAudioOutputCount) && bank->outputs[id] ? 1 : 0;
}

int32_t audio_cue_defined(CueId id) {
  return AnyBank([id](const AudioBankRecord& b) { return audio_bank_has_cue(&b, id) != 0; });
}
int32_t audio_control_defined(int32_t id) {
  return AnyBank([id](const AudioBankRecord& b) { return audio_bank_has_control(&b, id) != 0; });
}
int32_t audio_output_defined(int32_t id) {
  return AnyBank([id](const AudioBankRecord& b) { return audio_bank_has_output(&b, id) != 0; });
}

void audio_check_names() {
  const AudioVocabulary& names = audio_vocabulary();
  // The name tables hold plain numbers, so the lambda turns each into a CueId before the test; the
  // control and output tests take the number as it is.
  ReportUndefined(
      names.cues, [](int32_t id) { return audio_cue_defined(cue_from_number(id)); },
      kUndefinedCueFormat);
  ReportUndefined(names.controls, audio_control_defined, kUndefinedControlFormat);
  ReportUndefined(names.outputs, audio_output_defined, kUndefinedOutputFormat);
}

}  // namespace title
